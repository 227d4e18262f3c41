#include "LocalServiceFixture.h"

#include <QCryptographicHash>
#include <QUrl>
#include <functional>

// Documents made the ways the real service was recorded making them: uploads in one request, empty
// upload sessions that name what to make, and the ETag a create's document shows when read back at once.

namespace tavrel::test {
namespace {

const std::string kList = "/feeds/default/private/full";
const std::string kSessions = "/feeds/upload/create-session/default/private/full";
const std::string kOdt = "application/vnd.oasis.opendocument.text";
const std::string kBoundary = "0003Z5W789deadbeefRTE456KlemsnoZV";

std::string kindTerm(const std::string& kind)
{
    return "<category scheme='http://schemas.google.com/g/2005#kind' "
           "term='http://schemas.google.com/docs/2007#" +
           kind + "'/>";
}

std::string entry(const std::string& title, const std::string& kind = {})
{
    return "<?xml version='1.0' encoding='UTF-8'?><entry xmlns='http://www.w3.org/2005/Atom' "
           "xmlns:docs='http://schemas.google.com/docs/2007'><title type='text'>" +
           title + "</title>" + (kind.empty() ? std::string() : kindTerm(kind)) + "</entry>";
}

// A multipart/related body of an Atom entry and then the content, as a client sends one.
std::string multipart(const std::string& atom, const std::string& type, const std::string& content)
{
    return "--" + kBoundary + "\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n\r\n" + atom +
           "\r\n--" + kBoundary + "\r\nContent-Type: " + type + "\r\n\r\n" + content + "\r\n--" + kBoundary +
           "--\r\n";
}

// 3,004 bytes of a document file, with what an XML reader or a careless multipart reader trips on: `<`,
// NUL, bare CR and LF, and lines that begin with the boundary's text without being a delimiter.
std::string awkwardBytes()
{
    std::string bytes = "PK\x03\x04<office:document-content>";
    bytes += std::string("\0\r\n--", 5) + kBoundary + "x\r\n--" + kBoundary + " tail\r\n<<>>&";
    for (int i = 0; bytes.size() < 3004; ++i)
        bytes += char((i * 37 + 11) % 256);
    bytes.resize(3004);
    return bytes;
}

struct Made
{
    int status = 0;
    std::string location;
    std::string rid, etag, kind, title, size, md5, parent;
};

class CreatesAsRecordedTest : public LocalServiceFixture
{
protected:
    // What a create's answer, or a read, says of the document.
    Made made(const httplib::Result& r)
    {
        Made m;
        if (!r)
            return m;
        m.status = r->status;
        m.location = r->get_header_value("Location");
        if (r->status != 201 && r->status != 200)
            return m;
        auto doc = parse(r->body);
        const pugi::xml_node e = doc.child("entry");
        m.rid = e.child_value("gd:resourceId");
        m.etag = e.attribute("gd:etag").as_string();
        m.title = e.child_value("title");
        m.size = e.child_value("docs:size");
        m.md5 = e.child_value("docs:md5Checksum");
        for (pugi::xml_node c : e.children("category"))
            if (std::string(c.attribute("scheme").as_string()) == "http://schemas.google.com/g/2005#kind")
                m.kind = c.attribute("label").as_string();
        for (pugi::xml_node l : e.children("link"))
            if (std::string(l.attribute("rel").as_string()) == "http://schemas.google.com/docs/2007#parent")
                m.parent = l.attribute("href").as_string();
        return m;
    }
    std::string entryPath(const std::string& rid) const
    {
        return kList + "/" + QUrl::toPercentEncoding(QString::fromStdString(rid)).toStdString();
    }
    std::string etagOf(const std::string& rid)
    {
        auto r = get(entryPath(rid));
        EXPECT_TRUE(r && r->status == 200);
        return r ? r->get_header_value("ETag") : std::string();
    }
    std::string contentOf(const std::string& rid)
    {
        auto r =
            get("/feeds/default/media/" + QUrl::toPercentEncoding(QString::fromStdString(rid)).toStdString());
        EXPECT_TRUE(r && r->status == 200);
        return r ? r->body : std::string();
    }
    std::string newFolder()
    {
        const Made folder = made(send("POST", kList, entry("Uploads", "folder")));
        EXPECT_EQ(folder.status, 201);
        return folder.rid;
    }
    std::string contentsOf(const std::string& folder) const { return entryPath(folder) + "/contents"; }
    // Where upload sessions into the collection start.
    std::string sessionsIn(const std::string& folder) const
    {
        return kSessions + "/" + QUrl::toPercentEncoding(QString::fromStdString(folder)).toStdString() +
               "/contents";
    }
    // An upload in a session of its own, all its bytes in one chunk.
    Made resumable(const std::string& path, const std::string& type, const std::string& bytes,
                   const std::string& slug, const std::string& atom = {})
    {
        auto session = send("POST", path, atom,
                            {{"X-Upload-Content-Type", type},
                             {"X-Upload-Content-Length", std::to_string(bytes.size())},
                             {"Slug", slug}});
        EXPECT_TRUE(session && session->status == 200);
        if (!session || session->status != 200)
            return {};
        return made(send("PUT", local(session->get_header_value("Location")), bytes,
                         {{"Content-Range", "bytes 0-" + std::to_string(bytes.size() - 1) + "/" +
                                                std::to_string(bytes.size())}},
                         type.c_str()));
    }
    // A create with no content, its entry saying what to make.
    Made emptySession(const std::string& path, const std::string& atom)
    {
        return made(send("POST", path, atom, {{"X-Upload-Content-Length", "0"}}));
    }
};

// Read back at once, a created document shows the ETag its create answered, or a new one, by what was
// made: as recorded, the service goes on working on a text document (made empty, converted or copied)
// and on a video, and leaves a collection, a spreadsheet, a presentation and other files as they were
// made, whatever form the create took. Without the switch nothing moves.
TEST_F(CreatesAsRecordedTest, ACreatesETagMovesOnByTheKindItMade)
{
    const std::string folder = newFolder();
    const std::string odt = "PK\x03\x04 an odt";
    struct Row
    {
        const char* name;
        std::function<Made()> create;
        const char* kind;
        bool moves;
    };
    const std::vector<Row> rows = {
        {"a folder made empty", [&] { return made(send("POST", kList, entry("Box", "folder"))); }, "folder",
         false},
        {"a folder from an empty session", [&] { return emptySession(kSessions, entry("Box", "folder")); },
         "folder", false},
        {"a spreadsheet made empty", [&] { return emptySession(kSessions, entry("Sheet", "spreadsheet")); },
         "spreadsheet", false},
        {"a presentation made empty",
         [&] { return emptySession(kSessions, entry("Slides", "presentation")); }, "presentation", false},
        {"a text document made empty", [&] { return emptySession(kSessions, entry("Text", "document")); },
         "document", true},
        {"a text document from an entry",
         [&] { return made(send("POST", kList, entry("Text", "document"))); }, "document", true},
        {"an .odt converted, in a session",
         [&] { return resumable(kSessions + "?convert=true", kOdt, odt, "a.odt"); }, "document", true},
        {"an .odt converted, multipart into a folder",
         [&] {
             return made(send("POST", contentsOf(folder), multipart(entry("Into"), kOdt, odt),
                              {{"Slug", "a.odt"}}, ("multipart/related; boundary=" + kBoundary).c_str()));
         },
         "document", true},
        {"an .odt converted, content alone",
         [&] {
             return made(send("POST", kList, odt, {{"Slug", "a.odt"}}, kOdt.c_str()));
         },
         "document", true},
        {"an .ods converted",
         [&] { return resumable(kSessions, "application/vnd.oasis.opendocument.spreadsheet", odt, "a.ods"); },
         "spreadsheet", false},
        {"an .odt kept as a file, in a session",
         [&] { return resumable(kSessions + "?convert=false", kOdt, odt, "a.odt"); }, kOdt.c_str(), false},
        {"an .odt kept as a file, into a folder",
         [&] { return resumable(sessionsIn(folder) + "?convert=false", kOdt, odt, "a.odt"); }, kOdt.c_str(),
         false},
        {"an .odt kept as a file, content alone",
         [&] {
             return made(send("POST", kList + "?convert=false", odt, {{"Slug", "a.odt"}}, kOdt.c_str()));
         },
         kOdt.c_str(), false},
        {"a video kept as a file",
         [&] {
             return resumable(sessionsIn(folder) + "?convert=false", "video/x-theora+ogg", "OggS", "s.ogg");
         },
         "video/x-theora+ogg", true},
        {"a copy of a text document",
         [&] {
             const Made source = made(send("POST", kList, entry("Source", "document")));
             return made(send("POST", kList,
                              "<entry xmlns='http://www.w3.org/2005/Atom'><id>" +
                                  QUrl::toPercentEncoding(QString::fromStdString(source.rid)).toStdString() +
                                  "</id></entry>"));
         },
         "document", true},
    };
    for (const bool switchOn : {true, false}) {
        m_service.setETagMovesAfterCreate(switchOn);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (switchOn ? "" : ", switch off"));
            const Made m = row.create();
            ASSERT_EQ(m.status, 201);
            EXPECT_EQ(m.kind, row.kind);
            const std::string read = etagOf(m.rid);
            EXPECT_EQ(read != m.etag, switchOn && row.moves) << m.etag << " then " << read;
            // A write with the ETag read goes through: the document moved on once, not again.
            auto write = send("PUT", entryPath(m.rid), entry("Renamed"), {{"If-Match", read}});
            ASSERT_TRUE(write);
            EXPECT_EQ(write->status, 200) << write->body;
        }
    }
}

// An upload in one request, the content alone (its name in Slug) or multipart/related of an entry and the
// content, at the top or into a collection: the document holds the bytes as they were sent, whatever they
// hold, and is answered as recorded (201, its Location, the kind its type and convert make, the title).
TEST_F(CreatesAsRecordedTest, AnUploadInOneRequestKeepsItsBytesAsSent)
{
    const std::string folder = newFolder();
    const std::string bytes = awkwardBytes();
    const std::string multipartType = "multipart/related; boundary=" + kBoundary;
    const std::string quotedType =
        "multipart/related; type=\"application/atom+xml\"; boundary=\"" + kBoundary + "\"";
    struct Row
    {
        const char* name;
        bool intoFolder;
        std::string query;
        std::string contentType;
        std::string body;
        std::string content; // what the document is to hold
        const char* kind;
        const char* title;
    };
    const std::vector<Row> rows = {
        {"content alone, converted", false, "", kOdt, bytes, bytes, "document", "test"},
        {"content alone, into a folder, converted", true, "", kOdt, bytes, bytes, "document", "test"},
        {"content alone, kept as a file", false, "?convert=false", kOdt, bytes, bytes, kOdt.c_str(),
         "test.odt"},
        {"content alone, a file of no converted type", true, "", "application/octet-stream", bytes, bytes,
         "application/octet-stream", "test.odt"},
        {"multipart, converted", false, "", multipartType, multipart(entry("Sent"), kOdt, bytes), bytes,
         "document", "Sent"},
        {"multipart, into a folder, converted", true, "", multipartType,
         multipart(entry("Sent"), kOdt, bytes), bytes, "document", "Sent"},
        {"multipart, into a folder, kept as a file", true, "?convert=false", multipartType,
         multipart(entry("Sent"), kOdt, bytes), bytes, kOdt.c_str(), "Sent"},
        {"multipart, a quoted boundary and a preamble", false, "?convert=false", quotedType,
         "preamble\r\n" + multipart(entry("Sent"), "image/png", bytes), bytes, "image/png", "Sent"},
        {"multipart, empty content", true, "?convert=false", multipartType,
         multipart(entry("Sent"), kOdt, ""), "", kOdt.c_str(), "Sent"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (row.intoFolder ? contentsOf(folder) : kList) + row.query;
        const Made m = made(send("POST", path, row.body, {{"Slug", "test.odt"}}, row.contentType.c_str()));
        ASSERT_EQ(m.status, 201);
        EXPECT_EQ(m.kind, row.kind);
        EXPECT_EQ(m.title, row.title);
        EXPECT_EQ(contentOf(m.rid), row.content);
        if (m.kind != "document") {
            EXPECT_EQ(m.size, std::to_string(row.content.size()));
            EXPECT_EQ(m.md5, QCryptographicHash::hash(QByteArray::fromStdString(row.content),
                                                      QCryptographicHash::Md5)
                                 .toHex()
                                 .toStdString());
        }
        const std::string where = m_service.baseUrl().toStdString() + kList + "/" +
                                  (row.intoFolder ? folder + "/contents/" : "") + m.rid;
        EXPECT_EQ(QUrl::fromPercentEncoding(QByteArray::fromStdString(m.location)).toStdString(), where);
        EXPECT_EQ(m.parent.empty(), !row.intoFolder) << m.parent;
    }
}

// A multipart body that does not hold an entry and then the content is refused, and makes nothing.
TEST_F(CreatesAsRecordedTest, AMalformedMultipartUploadIsRefusedAndMakesNothing)
{
    const std::string bytes = awkwardBytes();
    const std::string typed = "multipart/related; boundary=" + kBoundary;
    const std::string whole = multipart(entry("Sent"), kOdt, bytes);
    struct Row
    {
        const char* name;
        std::string contentType;
        std::string body;
    };
    const std::vector<Row> rows = {
        {"no boundary", "multipart/related", whole},
        {"another boundary", "multipart/related; boundary=other", whole},
        {"no closing delimiter", typed, whole.substr(0, whole.size() - kBoundary.size() - 6)},
        {"the content alone", typed,
         "--" + kBoundary + "\r\nContent-Type: " + kOdt + "\r\n\r\n" + bytes + "\r\n--" + kBoundary +
             "--\r\n"},
        {"the entry not Atom", typed, multipart("<feed xmlns='http://www.w3.org/2005/Atom'/>", kOdt, bytes)},
    };
    const QStringList before = m_service.documentIds();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto r = send("POST", kList, row.body, {{"Slug", "test.odt"}}, row.contentType.c_str());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << r->body;
    }
    EXPECT_EQ(m_service.documentIds(), before);
}

// A create with no content whose entry names a kind makes that kind, at the top or in a collection, as
// recorded; without a kind named it makes a file.
TEST_F(CreatesAsRecordedTest, AnEmptySessionCreateMakesTheKindItsEntryNames)
{
    const std::string folder = newFolder();
    for (const std::string kind : {"folder", "document", "spreadsheet", "presentation", ""}) {
        for (const bool intoFolder : {false, true}) {
            SCOPED_TRACE(kind + (intoFolder ? " into a folder" : ""));
            const Made m = emptySession(intoFolder ? sessionsIn(folder) : kSessions, entry("Made", kind));
            ASSERT_EQ(m.status, 201);
            EXPECT_EQ(m.kind, kind.empty() ? "application/octet-stream" : kind);
            EXPECT_EQ(m.title, "Made");
            EXPECT_EQ(m.parent.empty(), !intoFolder);
            // Read back, it is what was answered.
            const Made read = made(get(entryPath(m.rid)));
            EXPECT_EQ(read.status, 200);
            EXPECT_EQ(read.kind, m.kind);
        }
    }
    // A folder made so takes content.
    const Made box = emptySession(kSessions, entry("Box", "folder"));
    ASSERT_EQ(box.status, 201);
    const Made inside = made(send("POST", contentsOf(box.rid), entry("Inside", "document")));
    EXPECT_EQ(inside.status, 201);
}

} // namespace
} // namespace tavrel::test
