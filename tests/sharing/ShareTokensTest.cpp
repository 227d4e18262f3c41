#include "common/ShareTokens.h"

#include "SharingFixture.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

class ShareTokensTest : public test::SharingFixture
{
protected:
    void SetUp() override
    {
        SharingFixture::SetUp();
        mail(kUser, QStringLiteral("Me Myself"));
        ann = mail(QStringLiteral("ann@b-c.com"), QStringLiteral("Ann Lee"));
        bob = mail(QStringLiteral("bob@x.com"));
        mail(QStringLiteral("bob@x.com.evil.org"));
        mail(QStringLiteral("carl@x.com.evil.org"));
        // Stored addresses the rule refuses: a typo, and one whose domain is no name anyone can have.
        mail(QStringLiteral("eve@example.comm"), QStringLiteral("Eve Old"));
        mail(QStringLiteral("di@eu.corp"));
        // Longer stored addresses whose beginnings end where a label ends.
        mail(QStringLiteral("cy@dept.corp.example.com"));
        mail(QStringLiteral("fay@mail.tavrel.test"));
        moc()->save();
    }
    ShareToken token(const QString& text, ShareTokens::Rules rules = ShareTokens::Rules::ShareWith) const
    {
        return ShareTokens(rules, moc(), kUser).tokenForEditingString(text);
    }

    std::shared_ptr<Mail> ann, bob;
};

TEST_F(ShareTokensTest, TypedTextBecomesAPersonAnAddressOrPlainText)
{
    const struct
    {
        const char* typed;
        ShareToken::Kind kind;
        const char* address; // of a person or an address
    } rows[] = {
        // Names and addresses of stored people, in both completion forms.
        {"Ann Lee <ann@b-c.com>", ShareToken::Person, "ann@b-c.com"},
        {"ann@b-c.com (Ann Lee)", ShareToken::Person, "ann@b-c.com"},
        {"ANN@b-c.com", ShareToken::Person, "ann@b-c.com"},
        {"<ann@b-c.com>", ShareToken::Person, "ann@b-c.com"},
        // A name that is not the stored one: the address decides, and the token shows the stored name.
        {"Someone Else <ann@b-c.com>", ShareToken::Person, "ann@b-c.com"},
        // What only begins names or addresses names nobody, however many or few it begins: one
        // person, two, or a name typed whole.
        {"a", ShareToken::Text, nullptr},
        {"ann", ShareToken::Text, nullptr},
        {"Ann Lee", ShareToken::Text, nullptr},
        {"bob@", ShareToken::Text, nullptr},
        // A domain of one label, or whose last label is no top-level domain, is nobody's address,
        // however it is written: the beginnings of stored addresses cut where a label ends included.
        {"bob@x", ShareToken::Text, nullptr},
        {"ann@b-c", ShareToken::Text, nullptr},
        {"ann@b-c.", ShareToken::Text, nullptr},
        {"ann@b-c.c", ShareToken::Text, nullptr},
        {"cy@dept.corp", ShareToken::Text, nullptr},
        {"fay@mail.tavrel", ShareToken::Text, nullptr},
        {"em@lab.uni", ShareToken::Text, nullptr},
        {"ann@tavrel.te", ShareToken::Text, nullptr},
        {"Ann Lee <ann@tavrel.te>", ShareToken::Text, nullptr},
        {"ann@tavrel.te (Ann Lee)", ShareToken::Text, nullptr},
        {"Ann Lee <ann@b-c>", ShareToken::Text, nullptr},
        {"ann@b-c (Ann Lee)", ShareToken::Text, nullptr},
        {"host@localhost", ShareToken::Text, nullptr},
        {"zed@example", ShareToken::Text, nullptr},
        {"zed@example.x", ShareToken::Text, nullptr},
        {"zed@example.c0", ShareToken::Text, nullptr},
        {"zed@10.0.0.1", ShareToken::Text, nullptr},
        {"zed@example.com.", ShareToken::Text, nullptr},
        {"zed@-example.com", ShareToken::Text, nullptr},
        {"zed..lee@example.com", ShareToken::Text, nullptr},
        {".zed@example.com", ShareToken::Text, nullptr},
        {"Ann Lee <ann>", ShareToken::Text, nullptr},
        {"ann (Ann Lee)", ShareToken::Text, nullptr},
        {"Ann Lee <ann@b-c.com> bob@x.com", ShareToken::Text, nullptr},
        // A stored address the rule refuses is nobody's either, typed or picked: the user corrects it.
        {"eve@example.comm", ShareToken::Text, nullptr},
        {"Eve Old <eve@example.comm>", ShareToken::Text, nullptr},
        {"di@eu.corp", ShareToken::Text, nullptr},
        // Addresses nobody stored, with "+" and "-", and a name in front.
        {"Dora Mae <dora@my-company.com>", ShareToken::Address, "dora@my-company.com"},
        {"a+b@x.org", ShareToken::Address, "a+b@x.org"},
        {"a@my-company.com", ShareToken::Address, "a@my-company.com"},
        // Whole addresses: top-level domains of the list, of two letters or many, under a suffix of
        // two labels or at one, in capitals, in another script or as the name system writes it; the
        // names reserved for tests and examples; the other characters of a local part.
        {"zed@example.co", ShareToken::Address, "zed@example.co"},
        {"zed@mail.sub.example.museum", ShareToken::Address, "zed@mail.sub.example.museum"},
        {"zed@agency.co.uk", ShareToken::Address, "zed@agency.co.uk"},
        {"zed@nic.in", ShareToken::Address, "zed@nic.in"},
        {"Zed@Example.NET", ShareToken::Address, "Zed@Example.NET"},
        {"zed@m\u00FCller.de", ShareToken::Address, "zed@m\u00FCller.de"},
        {"zed@xn--mller-kva.de", ShareToken::Address, "zed@xn--mller-kva.de"},
        {"zed@m\u00FCller.d\u00E9", ShareToken::Text, nullptr},
        {"zed@tavrel.test", ShareToken::Address, "zed@tavrel.test"},
        {"zed@home.example", ShareToken::Address, "zed@home.example"},
        {"zed@nowhere.invalid", ShareToken::Address, "zed@nowhere.invalid"},
        {"zed@box.localhost", ShareToken::Address, "zed@box.localhost"},
        {"o'brien.z_x/y=q@x.ie", ShareToken::Address, "o'brien.z_x/y=q@x.ie"},
        {"Zed <zed@example.co>", ShareToken::Address, "zed@example.co"},
        // Whole beside a longer stored address: what is stored decides nothing.
        {"ann@b-c.co", ShareToken::Address, "ann@b-c.co"},
        {"ANN@B-C.CO", ShareToken::Address, "ANN@B-C.CO"},
        {"Ann Lee <ann@b-c.co>", ShareToken::Address, "ann@b-c.co"},
        {"bob@x.co", ShareToken::Address, "bob@x.co"},
        {"eve@example.com", ShareToken::Address, "eve@example.com"},
        // The exact address wins over one that only begins with it, stored or not.
        {"bob@x.com", ShareToken::Person, "bob@x.com"},
        {"carl@x.com", ShareToken::Address, "carl@x.com"},
        // The user's own address never becomes a person.
        {"me@example.com", ShareToken::Text, nullptr},
        {"ME@example.com", ShareToken::Text, nullptr},
        {"Me Myself <me@example.com>", ShareToken::Text, nullptr},
        {"me@example.com (Me Myself)", ShareToken::Text, nullptr},
        // Text that names nobody.
        {"bob at work", ShareToken::Text, nullptr},
        {"a@b@c", ShareToken::Text, nullptr},
        {"<script>@x.com", ShareToken::Text, nullptr},
    };
    // Every field finishes text by the same rule.
    for (const auto rules : {ShareTokens::Rules::ShareWith, ShareTokens::Rules::ChangeOwner})
        for (const auto& row : rows) {
            SCOPED_TRACE(row.typed);
            const ShareToken made = token(QString::fromUtf8(row.typed), rules);
            EXPECT_EQ(made.kind, row.kind);
            if (row.address) {
                EXPECT_EQ(made.address, QString::fromUtf8(row.address));
            }
            EXPECT_EQ(made.isPerson(), row.kind != ShareToken::Text);
            if (made.kind == ShareToken::Text) {
                EXPECT_EQ(made.text, QString::fromUtf8(row.typed)) << "kept as typed, to correct";
            }
        }
}

TEST_F(ShareTokensTest, TokensShowNameAndAddressOrWhatWasTyped)
{
    EXPECT_EQ(token(QStringLiteral("ann@b-c.com")).displayString(), QStringLiteral("Ann Lee <ann@b-c.com>"));
    EXPECT_EQ(token(QStringLiteral("bob@x.com")).displayString(), QStringLiteral("bob@x.com"));
    EXPECT_EQ(token(QStringLiteral("a+b@x.org")).displayString(), QStringLiteral("a+b@x.org"));
    EXPECT_EQ(token(QStringLiteral("bob at work")).displayString(), QStringLiteral("bob at work"));
    EXPECT_EQ(token(QStringLiteral("ann@b-c.com")).displayName(), QStringLiteral("Ann Lee"));
}

TEST_F(ShareTokensTest, CompletionsOfferEachPersonOnceAndNeverTheUser)
{
    const ShareTokens share(ShareTokens::Rules::ShareWith, moc(), kUser);
    EXPECT_EQ(share.completions(QStringLiteral("ann")), QStringList{QStringLiteral("Ann Lee <ann@b-c.com>")});
    EXPECT_EQ(share.completions(QStringLiteral("ann@")),
              QStringList{QStringLiteral("ann@b-c.com (Ann Lee)")});
    QStringList bobs = share.completions(QStringLiteral("BOB"));
    bobs.sort();
    EXPECT_EQ(bobs, (QStringList{QStringLiteral("bob@x.com"), QStringLiteral("bob@x.com.evil.org")}));
    EXPECT_TRUE(share.completions(QStringLiteral("me")).isEmpty());
    // A stored address the rule refuses is still offered: picked, it is marked for the user to correct.
    EXPECT_EQ(share.completions(QStringLiteral("eve")),
              QStringList{QStringLiteral("Eve Old <eve@example.comm>")});
    EXPECT_TRUE(share.completions(QStringLiteral("zebra")).isEmpty());

    // A second record of Ann's address: the share-with field offers her once, the change-owner field
    // lists what is stored.
    mail(QStringLiteral("ann@b-c.com"), QStringLiteral("Ann Lee"));
    moc()->save();
    EXPECT_EQ(share.completions(QStringLiteral("ann")).size(), 1);
    const ShareTokens owner(ShareTokens::Rules::ChangeOwner, moc(), kUser);
    EXPECT_EQ(owner.completions(QStringLiteral("ann")).size(), 2);
}

TEST_F(ShareTokensTest, APickedCompletionNamesExactlyItsPerson)
{
    // The address a completion was offered for, in each of its forms.
    const auto addressOf = [](const QString& offered) {
        if (offered.endsWith(QLatin1Char('>')))
            return offered.section(QLatin1Char('<'), 1).chopped(1);
        return offered.section(QLatin1Char(' '), 0, 0);
    };
    for (const auto rules : {ShareTokens::Rules::ShareWith, ShareTokens::Rules::ChangeOwner}) {
        const ShareTokens tokens(rules, moc(), kUser);
        QStringList offered;
        for (const QString& typed : {QStringLiteral("ann"), QStringLiteral("ann@"), QStringLiteral("bob")})
            offered += tokens.completions(typed);
        EXPECT_EQ(offered.size(), 4);
        for (const QString& each : std::as_const(offered)) {
            SCOPED_TRACE(each.toStdString());
            const ShareToken picked = tokens.tokenForEditingString(each);
            EXPECT_EQ(picked.kind, ShareToken::Person);
            ASSERT_TRUE(picked.mail);
            EXPECT_EQ(picked.mail->address(), addressOf(each));
        }
    }
}

} // namespace
} // namespace tavrel
