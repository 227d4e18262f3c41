#include "platform/gdata/CutFeedPage.h"

#include <gtest/gtest.h>

using namespace tavrel;

namespace {

const QByteArray kPage =
    "<?xml version='1.0' encoding='UTF-8'?><feed xmlns='http://www.w3.org/2005/Atom' "
    "xmlns:gd='http://schemas.google.com/g/2005'><id>list</id><link rel='next' href='http://x/n'/>"
    "<entry><title>one &amp; two</title><gd:feedLink><feed><entry><title>inner</title></entry></feed>"
    "</gd:feedLink></entry><entry><title><![CDATA[<entry>]]></title></entry><entry><title>three</title>"
    "</entry></feed>";

// The bytes of the page up to the end of the first occurrence of `text`.
QByteArray upTo(const QByteArray& text)
{
    const qsizetype at = kPage.indexOf(text);
    EXPECT_GE(at, 0) << text.constData();
    return kPage.left(at + text.size());
}

} // namespace

// Only the feed's own entries count (an access list's inline entries and a title's text do not), by
// their namespace whatever prefix names it; the last that began may be cut, and the caller takes it so.
TEST(CutFeedPage, CountsTheFeedsOwnEntriesThatBeganBeforeTheCut)
{
    struct Row
    {
        const char* name;
        QByteArray bytes;
        std::optional<int> begun;
    };
    const QByteArray prefixed =
        "<a:feed xmlns:a='http://www.w3.org/2005/Atom'><a:entry><a:id>1</a:id></a:entry><a:entry><a:id>2";
    const Row rows[] = {
        {"cut in the head", upTo("<id>li"), 0},
        {"cut in the first entry's access list", upTo("<title>inn"), 1},
        {"cut right after the first entry", upTo("</gd:feedLink></entry>"), 1},
        {"cut in the second entry's text", upTo("<![CDATA[<en"), 2},
        {"cut in the third entry's title", upTo("<title>thr"), 3},
        {"whole page", kPage, 3},
        {"another prefix for Atom", prefixed, 2},
        {"entries of another namespace", "<feed xmlns='urn:other'><entry>", std::nullopt},
        {"no feed", "<html><body>", std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CutFeedPage::entriesBegun(row.bytes), row.begun) << row.name;
}
