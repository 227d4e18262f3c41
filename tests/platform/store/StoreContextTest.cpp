/*
 * Tests of the record store, each on the StoreTest fixture, which shares m_coordinator, m_context
 * and m_path between the helpers: insert, fetch, open, context and home. A record goes in through
 * insert, reaches the file through context().save(), and comes back through fetch after open() has
 * put a fresh context on the same file. The tests cover stored types, relationships and their
 * inverses, delete rules, fetch order and windows, faults, notifications, model changes, removing
 * and adding stores, and threads. Tests that replace the coordinator reset m_context first. Tests
 * that edit the file with raw sqlite3 first reset both m_context and m_coordinator.
 */
#include "StoreTestModel.h"
#include "platform/runtime/Exception.h"
#include "platform/store/RelationshipReads.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace tavrel::test {

// One record carries every attribute type at once: a quoted non-ASCII string, an empty string, a
// UTC date with milliseconds, an integer, a double, a bool, a blob with a NUL byte, and a map. A
// reopen must bring each one back with its type.
TEST_F(StoreTest, SavedValuesSurviveReopenWithTheirTypes)
{
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    const QVariantMap extra{{QStringLiteral("k"), QStringLiteral("v")}, {QStringLiteral("n"), 3}};
    // insertHooks is read through the class, not an instance, so it counts across tests. The check
    // below compares with this starting value instead of with 1.
    const int hooksBefore = Note::insertHooks;
    auto note = insert("Note", {{"title", "Réunion \"Q3\""},
                                {"body", ""},
                                {"updatedDate", date},
                                {"rank", 42},
                                {"score", 2.5},
                                {"flag", true},
                                {"blob", QByteArray("\0x\1", 3)},
                                {"extra", extra}});
    // Exactly one hook call for one insert, even though eight values were set in the same call.
    EXPECT_EQ(Note::insertHooks, hooksBefore + 1);
    EXPECT_EQ(note->stringValue("identifier"), "new"); // set by the insert hook
    EXPECT_TRUE(note->isInserted());
    // Until the first save the id is temporary. The save must swap in a permanent one, which the
    // checks after the save confirm.
    EXPECT_TRUE(note->objectID().isTemporaryID());
    EXPECT_TRUE(context().hasChanges());

    // The lambda captures saves by reference, so each didSave of this context during the test
    // appends to the list.
    QList<SaveNotification> saves;
    QObject::connect(&context(), &ManagedObjectContext::didSave,
                     [&](const SaveNotification& n) { saves.append(n); });
    Error error;
    // Streaming the description makes a failed save show its reason in the test output.
    ASSERT_TRUE(context().save(&error)) << error.description().toStdString();
    EXPECT_FALSE(note->isInserted());
    EXPECT_FALSE(note->objectID().isTemporaryID());
    EXPECT_FALSE(context().hasChanges());
    ASSERT_EQ(saves.size(), 1);
    // inserted is compared with the id read after the save, so the notification must already carry
    // the permanent id, not the temporary one.
    EXPECT_EQ(saves[0].inserted, QList<ManagedObjectID>{note->objectID()});
    const ManagedObjectID id = note->objectID();
    // Drops the test's last handle on the record before open(), so the checks below read a record
    // loaded from the file.
    note.reset();
    saves.clear();

    // open() puts a new context on the stored file. From here every value must have gone through
    // the database.
    open();
    auto notes = fetch("Note");
    ASSERT_EQ(notes.size(), 1);
    auto n = notes[0];
    // Ids belong to one coordinator's model; across a reopen the key and entity stay.
    EXPECT_EQ(n->objectID().primaryKey(), id.primaryKey());
    EXPECT_EQ(n->stringValue("title"), "Réunion \"Q3\"");
    EXPECT_FALSE(n->valueForKey("body").toString().isNull()); // an empty text stays a value
    EXPECT_TRUE(n->valueForKey("body").toString().isEmpty());
    // The date keeps its milliseconds and its UTC zone through the store.
    EXPECT_EQ(n->dateValue("updatedDate"), date);
    EXPECT_EQ(n->int64Value("rank"), 42);
    EXPECT_DOUBLE_EQ(n->doubleValue("score"), 2.5);
    EXPECT_TRUE(n->boolValue("flag"));
    // The explicit length 3 keeps the leading NUL byte. A C-string constructor would stop at it
    // and build an empty array.
    EXPECT_EQ(n->dataValue("blob"), QByteArray("\0x\1", 3));
    EXPECT_EQ(n->valueForKey("extra").toMap(), extra);
    // The fetch hook ran once even though many values were read, so reading values after the fetch
    // does not run it again.
    EXPECT_EQ(std::dynamic_pointer_cast<Note>(n)->fetchHooks, 1);
    // shout is not among the attributes set above. The expected value is the stored title in upper
    // case, including the accented letter, so the key path is derived from title on read.
    EXPECT_EQ(n->valueForKeyPath("shout").toString(), "RÉUNION \"Q3\"");
    // A key path can go through entity to read the record's entity name.
    EXPECT_EQ(n->valueForKeyPath("entity.name").toString(), "Note");
    // An unknown key throws instead of answering an invalid QVariant.
    EXPECT_THROW(n->valueForKey("nothing"), Exception);
}

// A large text handed over in UTF-8 as it came is kept so until stored: readers see text all along, the
// file holds text (found by a text comparison), and the same bytes again are no change.
TEST_F(StoreTest, TextSetFromUtf8IsTextToReadersAndInTheFile)
{
    // The text has a two-byte, a three-byte and a four-byte UTF-8 character, the last one a
    // surrogate pair in QString, so the conversion is tested for every sequence length.
    const QString text = QStringLiteral("<entry>Zoë ✓ 𝄞</entry>");
    auto note = insert("Note", {{"title", "before"}});
    note->setUtf8TextForKey(QStringLiteral("body"), text.toUtf8());
    // Although set from bytes, the value reads back as a QString and not as a QByteArray.
    EXPECT_EQ(note->valueForKey("body").typeId(), QMetaType::QString);
    EXPECT_EQ(note->stringValue("body"), text);
    // The pending change is also stored as text, so a save notification or a diff sees a string.
    EXPECT_EQ(note->changedValues().value(QStringLiteral("body")).toString(), text);
    Error error;
    ASSERT_TRUE(context().save(&error)) << error.description().toStdString();
    // Same bytes after the save: comparing them with the stored text finds no difference, so no
    // change is recorded.
    note->setUtf8TextForKey(QStringLiteral("body"), text.toUtf8());
    EXPECT_FALSE(context().hasChanges());
    // The same text set as a QString is likewise no change. Both ways of setting compare against
    // one stored form.
    note->setValueForKey(QStringLiteral("body"), text);
    EXPECT_FALSE(context().hasChanges());
    note.reset();

    open();
    // An equality predicate with a QString finds the row only if the file holds text.
    const auto found = fetch("Note", Predicate::format("body == %@", text));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0]->stringValue("body"), text);
    found[0]->setUtf8TextForKey(QStringLiteral("body"), text.toUtf8()); // read back as text: the same
    EXPECT_FALSE(context().hasChanges());
    // Not a text attribute: converted as any value set.
    found[0]->setUtf8TextForKey(QStringLiteral("rank"), QByteArray("7"));
    // For a non-text attribute the bytes "7" go through the ordinary conversion and become the
    // integer 7.
    EXPECT_EQ(found[0]->int64Value("rank"), 7);
}

// Item is the parent of Note and Folder, so fetching Item gives records of both.
TEST_F(StoreTest, FetchOfAnAbstractParentFindsEverySubEntity)
{
    insert("Note", {{"title", "n1"}});
    insert("Note", {{"title", "n2"}});
    insert("Folder", {{"title", "f1"}});
    // Unsaved records take part in fetches, and saved ones too.
    EXPECT_EQ(titles(fetch("Item", {}, {SortDescriptor("title")})), QStringList({"f1", "n1", "n2"}));
    ASSERT_TRUE(context().save());
    open();
    EXPECT_EQ(titles(fetch("Item", {}, {SortDescriptor("title")})), QStringList({"f1", "n1", "n2"}));
    EXPECT_EQ(titles(fetch("Note", {}, {SortDescriptor("title")})), QStringList({"n1", "n2"}));
    // A predicate on the parent still finds the Folder. The record comes back as the Folder
    // subclass, which the dynamic_pointer_cast checks.
    auto folders = fetch("Item", Predicate::format("title BEGINSWITH %@", "f"));
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0]->entity()->name(), "Folder");
    EXPECT_TRUE(std::dynamic_pointer_cast<Folder>(folders[0]));
    EXPECT_EQ(context().countForFetchRequest(FetchRequest("Item")), 3);
    // With sub-entities excluded, only records whose entity is exactly Item count. None were
    // inserted, so the answer is 0 while the full count is 3.
    FetchRequest onlyItem("Item");
    onlyItem.setIncludesSubentities(false);
    EXPECT_EQ(context().countForFetchRequest(onlyItem), 0);
    // A key that only some records have holds nothing for the others; a key that none has, or a bad
    // pattern, is a fetch error, not a crash.
    EXPECT_EQ(titles(fetch("Item", Predicate::format("body == nil"), {SortDescriptor("title")})),
              QStringList({"f1", "n1", "n2"}));
    // One Error is reused for several failing calls. Each call must set the code again, not leave
    // a stale one.
    Error error;
    FetchRequest bad("Item");
    // nothing is a key of no entity under Item. The fetch answers an empty list plus a FetchError
    // instead of throwing.
    bad.setPredicate(Predicate::format("nothing == %@", "x"));
    EXPECT_TRUE(context().executeFetchRequest(bad, &error).isEmpty());
    EXPECT_EQ(error.code(), ManagedObjectContext::FetchError);
    // An unclosed group makes an invalid regular expression for MATCHES. It is reported the same
    // way.
    bad.setPredicate(Predicate::format("title MATCHES %@", "(unclosed"));
    EXPECT_TRUE(context().executeFetchRequest(bad, &error).isEmpty());
    EXPECT_EQ(error.code(), ManagedObjectContext::FetchError);
    // A failing count answers -1, not 0, so a caller can tell an error from an empty result.
    EXPECT_EQ(context().countForFetchRequest(bad, &error), -1);
    // [c] makes BEGINSWITH ignore case, so 'note' matches the two records of entity Note and not
    // the Folder.
    EXPECT_EQ(fetch("Item", Predicate::format("entity.name BEGINSWITH[c] 'note'")).size(), 2);
}

// Four pairs of inverses are tested: Note.author with Person.notes, Note.tags with Tag.notes,
// Person.profile with Profile.person, and the key-value path through them.
TEST_F(StoreTest, InversesStayInStepOnBothSides)
{
    auto alice = insert("Person", {{"name", "alice"}});
    auto bob = insert("Person", {{"name", "bob"}});
    auto note = insert("Note", {{"title", "n"}});
    auto other = insert("Note", {{"title", "o"}});
    auto red = insert("Tag", {{"name", "red"}});

    // To-one set: the to-many side gains it; set elsewhere: the old side loses it.
    note->setToOne("author", alice);
    EXPECT_EQ(alice->toMany("notes"), QList<ManagedObjectPtr>{note});
    // Moving the to-one to bob must take note out of alice's list and put it into bob's, both
    // right away.
    note->setToOne("author", bob);
    EXPECT_TRUE(alice->toMany("notes").isEmpty());
    EXPECT_EQ(bob->toMany("notes"), QList<ManagedObjectPtr>{note});
    // To-many add: the to-one side follows, also away from its former owner.
    alice->addToMany("notes", note);
    EXPECT_EQ(note->toOne("author"), alice);
    EXPECT_TRUE(bob->toMany("notes").isEmpty());
    // Removing from the to-many side sets the to-one back to nullptr.
    alice->removeFromMany("notes", note);
    EXPECT_EQ(note->toOne("author"), nullptr);
    // Many-to-many.
    note->addToMany("tags", red);
    other->addToMany("tags", red);
    // Both notes link red, and red's list counts both of them.
    EXPECT_EQ(red->toManyCount("notes"), 2);
    // Removing from red's side updates the note's own tags and leaves the other note's link alone.
    red->removeFromMany("notes", note);
    EXPECT_TRUE(note->toMany("tags").isEmpty());
    EXPECT_EQ(other->toMany("tags"), QList<ManagedObjectPtr>{red});
    // One-to-one: taking the profile of another person leaves that person without.
    auto profile = insert("Profile", {{"bio", "b"}});
    alice->setToOne("profile", profile);
    EXPECT_EQ(profile->toOne("person"), alice);
    // Giving the profile to bob unlinks alice, because each side of a one-to-one holds at most one
    // record.
    bob->setToOne("profile", profile);
    EXPECT_EQ(alice->toOne("profile"), nullptr);
    EXPECT_EQ(profile->toOne("person"), bob);
    // Key-value access reaches relationships too.
    note->setValueForKey("author", QVariant::fromValue(bob));
    EXPECT_EQ(note->valueForKeyPath("author.name").toString(), "bob");
    // A key path through a to-many gives a list with one value per member.
    EXPECT_EQ(bob->valueForKeyPath("notes.title").toList(), QVariantList{"n"});

    // Records of two contexts are never related directly.
    ManagedObjectContext second(m_coordinator);
    auto stranger = second.insertNewObject("Person");
    // Linking across contexts throws, and the failed call leaves the earlier author (bob) in
    // place.
    EXPECT_THROW(note->setToOne("author", stranger), Exception);
    EXPECT_THROW(red->addToMany("notes", second.insertNewObject("Note")), Exception);
    EXPECT_EQ(note->toOne("author"), bob);

    ASSERT_TRUE(context().save());
    // After the reopen, links are read from the file. Bob has only n, and the profile is reachable
    // through its key path.
    open();
    auto people = fetch("Person", Predicate::format("name == %@", "bob"));
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(titles(people[0]->toMany("notes")), QStringList{"n"});
    EXPECT_EQ(people[0]->valueForKeyPath("profile.bio").toString(), "b");
    // A change made while the record is still a fault survives the fault being filled.
    FetchRequest faults("Person");
    // A batch size makes the fetch answer faults, which the ASSERT below checks, so the change
    // that follows hits a record whose values are not loaded yet.
    faults.setFetchBatchSize(5);
    faults.setPredicate(Predicate::format("name == 'alice'"));
    auto faulted = context().executeFetchRequest(faults);
    ASSERT_EQ(faulted.size(), 1);
    ASSERT_TRUE(faulted[0]->isFault());
    // A new unsaved note, linked to the fault before any value of the fault is read.
    auto late = insert("Note", {{"title", "late"}});
    faulted[0]->addToMany("notes", late);
    // Reading name fills the fault. The list must then hold late only: the earlier note moved from
    // alice to bob before the save, so the store holds none for alice.
    EXPECT_EQ(faulted[0]->stringValue("name"), "alice");
    EXPECT_EQ(titles(faulted[0]->toMany("notes")), QStringList{"late"});
    // The inverse to-one follows the change even though it was made on a fault.
    EXPECT_EQ(late->toOne("author"), faulted[0]);

    auto tags = fetch("Tag");
    ASSERT_EQ(tags.size(), 1);
    // Only o is left on the tag, because n was removed from it before the save.
    EXPECT_EQ(titles(tags[0]->toMany("notes")), QStringList{"o"});
    // Going from the tag to a note and back gives the same fetched tag object, so one stored row
    // maps to one object in a context.
    EXPECT_EQ(tags[0]->toMany("notes")[0]->toMany("tags"), tags);
}

// Long lists answer membership from a set: it must follow every add, removal and reload.
TEST_F(StoreTest, LongToManyListsStayExactThroughAddsAndRemovals)
{
    // Forty notes, each with one author and the one tag, so both lists reach 40 entries.
    auto person = insert("Person", {{"name", "p"}});
    auto tag = insert("Tag", {{"name", "t"}});
    QList<ManagedObjectPtr> notes;
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        notes.append(insert("Note", {{"title", QString::number(i)}}));
        notes.last()->setToOne("author", person);
        tag->addToMany("notes", notes.last());
        expected.append(QString::number(i));
    }
    tag->addToMany("notes", notes[3]); // already there: no second entry
    // The duplicate add left the list at 40 titles in insertion order.
    EXPECT_EQ(titles(tag->toMany("notes")), expected);
    ASSERT_TRUE(context().save());

    // Remove, re-add at the end, move to another author: both sides stay in step.
    tag->removeFromMany("notes", notes[5]);
    notes[7]->removeFromMany("tags", tag);
    tag->addToMany("notes", notes[5]);
    auto other = insert("Person", {{"name", "o"}});
    notes[9]->setToOne("author", other);
    person->addToMany("notes", notes[9]); // back again
    notes[11]->setToOne("author", other);
    expected.removeAll("5");
    expected.removeAll("7");
    expected.append("5");
    EXPECT_EQ(titles(tag->toMany("notes")), expected);
    EXPECT_TRUE(notes[7]->toMany("tags").isEmpty());
    // Person keeps 39 notes: all 40 but 11. The trip of 9 to other and back leaves it counted
    // once.
    EXPECT_EQ(person->toManyCount("notes"), 39);
    EXPECT_EQ(titles(other->toMany("notes")), QStringList{"11"});
    ASSERT_TRUE(context().save());

    // The reopen drops the in-memory lists, so the counts below come from the store and the
    // context's own lookups.
    open();
    auto tags = fetch("Tag");
    ASSERT_EQ(tags.size(), 1);
    // A note removed and added back within one save keeps its stored place.
    expected = titles(tags[0]->toMany("notes"));
    // Only membership is compared here, in sorted form, against 0 to 39 without 7. expected keeps
    // the order as read for the append check below.
    QStringList members = expected;
    members.sort();
    QStringList wanted;
    for (int i = 0; i < 40; ++i)
        if (i != 7)
            wanted.append(QString::number(i));
    wanted.sort();
    EXPECT_EQ(members, wanted);
    auto reloaded = fetch("Note", Predicate::format("title == '7'"));
    ASSERT_EQ(reloaded.size(), 1);
    // Adding the reloaded note twice must append it once. The list is expected to grow by exactly
    // one entry.
    tags[0]->addToMany("notes", reloaded[0]);
    tags[0]->addToMany("notes", reloaded[0]);
    expected.append("7");
    EXPECT_EQ(titles(tags[0]->toMany("notes")), expected);
    auto people = fetch("Person", Predicate::format("name == 'p'"));
    ASSERT_EQ(people.size(), 1);
    // The count read after the reopen matches the count of 39 before the save.
    EXPECT_EQ(people[0]->toManyCount("notes"), 39);
}

// A save lets go of long to-many lists (the store holds them): relating more records to the same
// records afterwards, through a to-one and through a join table, keeps both sides exact.
TEST_F(StoreTest, LongListsLetGoOfAtASaveStayExact)
{
    auto person = insert("Person", {{"name", "p"}});
    auto tag = insert("Tag", {{"name", "t"}});
    QStringList expected;
    QList<ManagedObjectPtr> notes;
    // Each added note gets the same author and the same tag, and its title is recorded in
    // expected.
    const auto add = [&](int i) {
        notes.append(insert("Note", {{"title", QString::number(i)}}));
        notes.last()->setToOne("author", person);
        notes.last()->addToMany("tags", tag);
        expected.append(QString::number(i));
    };
    // Sorting copies of both sides makes the comparison about members only, whatever order the
    // lists come back in.
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    for (int i = 0; i < 100; ++i)
        add(i);
    // A save after 100 notes lets go of the long lists. The next 50 notes are linked to records
    // whose lists were let go.
    ASSERT_TRUE(context().save());
    for (int i = 100; i < 150; ++i)
        add(i);
    // Deleting note 10 takes it out of both lists. Removing 20 from the tag takes it out of the
    // tag's list only.
    context().deleteObject(notes[10]);
    notes[20]->removeFromMany("tags", tag);
    expected.removeAll("10");
    // 149 is the 150 notes minus the deleted 10.
    EXPECT_EQ(person->toManyCount("notes"), 149);
    QStringList tagged = expected;
    tagged.removeAll("20");
    EXPECT_EQ(sorted(titles(tag->toMany("notes"))), sorted(tagged));
    ASSERT_TRUE(context().save());
    // The first round checks the same records right after the save. The second round checks
    // records fetched anew after open().
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "in a new context" : "after the save");
        if (reopened) {
            open();
            // value(0) answers a null pointer on an empty result instead of reading out of range,
            // and the ASSERT catches it.
            person = fetch("Person").value(0);
            tag = fetch("Tag").value(0);
            ASSERT_TRUE(person && tag);
        }
        EXPECT_EQ(sorted(titles(person->toMany("notes"))), sorted(expected));
        EXPECT_EQ(sorted(titles(tag->toMany("notes"))), sorted(tagged));
    }
}

// Relating records to a stored record changes its to-many without reading it; read later, before or
// after the save, it holds what the store holds with this context's changes laid over it.
TEST_F(StoreTest, ToManyChangedWithoutBeingReadIsExactWhenReadLater)
{
    // Stored start: a, b and c by p; a and b tagged t; q with no notes. open() below means p, q
    // and t have never been read in the new context.
    auto person = insert("Person", {{"name", "p"}});
    auto tag = insert("Tag", {{"name", "t"}});
    for (const char* title : {"a", "b", "c"}) {
        auto note = insert("Note", {{"title", title}});
        note->setToOne("author", person);
        if (QByteArray(title) != "c")
            note->addToMany("tags", tag);
    }
    insert("Person", {{"name", "q"}});
    ASSERT_TRUE(context().save());
    open();

    QList<SaveNotification> saves;
    QObject::connect(&context(), &ManagedObjectContext::didSave,
                     [&](const SaveNotification& note) { saves.append(note); });
    // one answers null unless exactly one record matches, so a missing or repeated record fails at
    // the ASSERT instead of picking one.
    const auto one = [&](const QString& entity, const QString& key, const QString& value) {
        const auto found = fetch(entity, Predicate::format("%K == %@", key, value));
        return found.size() == 1 ? found.first() : ManagedObjectPtr();
    };
    ManagedObjectPtr p = one("Person", "name", "p");
    ManagedObjectPtr q = one("Person", "name", "q");
    ManagedObjectPtr t = one("Tag", "name", "t");
    ASSERT_TRUE(p && q && t);
    // Changes in order: new d to p, a from p to q, b deleted, c and d tagged. So p must read c and
    // d, q must read a, and t must read a, c and d.
    auto added = insert("Note", {{"title", "d"}});
    added->setToOne("author", p);
    one("Note", "title", "a")->setToOne("author", q);
    context().deleteObject(one("Note", "title", "b"));
    one("Note", "title", "c")->addToMany("tags", t);
    added->addToMany("tags", t);

    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    const QStringList personNotes{"c", "d"};
    const QStringList tagNotes{"a", "c", "d"};
    // Round 0 reads lists that were changed without being read. Round 1 reads them again from the
    // file after the save and a reopen.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before the save" : "after the save, read anew");
        EXPECT_EQ(sorted(titles(p->toMany("notes"))), personNotes);
        EXPECT_EQ(titles(q->toMany("notes")), QStringList{"a"});
        EXPECT_EQ(sorted(titles(t->toMany("notes"))), tagNotes);
        if (round == 0) {
            ASSERT_TRUE(context().save());
            ASSERT_EQ(saves.size(), 1);
            // p was never changed directly, yet the notification lists notes among its updated
            // keys. Another context holding p learns that its list changed.
            EXPECT_TRUE(saves.first().updatedKeys.value(p->objectID()).contains(QStringLiteral("notes")))
                << "other contexts hear of the changed list";
            // Fresh records are fetched so that the second round reads the saved lists, not the
            // ones kept in memory.
            open();
            p = one("Person", "name", "p");
            q = one("Person", "name", "q");
            t = one("Tag", "name", "t");
            ASSERT_TRUE(p && q && t);
        }
    }
}

// Delete rules as checked here: a note's tags are nullified, a person with notes is denied, and a
// folder cascades to its notes and to its info record.
TEST_F(StoreTest, DeleteRulesCascadeNullifyAndDeny)
{
    auto folder = insert("Folder", {{"title", "f"}});
    ASSERT_TRUE(folder->toOne("info")); // made by the insert hook
    auto a = insert("Note", {{"title", "a"}});
    auto b = insert("Note", {{"title", "b"}});
    auto person = insert("Person", {{"name", "p"}});
    auto tag = insert("Tag", {{"name", "t"}});
    // setToMany replaces the folder's whole list with a and b.
    folder->setToMany("notes", {a, b});
    a->addToMany("tags", tag);
    b->setToOne("author", person);
    ASSERT_TRUE(context().save());

    // Nullify: the tag forgets the deleted note.
    context().deleteObject(a);
    // The delete acts at once, before any save: a is marked deleted and is gone from both the
    // tag's and the folder's lists.
    EXPECT_TRUE(a->isDeleted());
    EXPECT_TRUE(tag->toMany("notes").isEmpty());
    EXPECT_EQ(titles(folder->toMany("notes")), QStringList{"b"});
    ASSERT_TRUE(context().save());

    // Deny: a person with notes cannot go; the save fails and keeps the changes.
    context().deleteObject(person);
    Error error;
    EXPECT_FALSE(context().save(&error));
    EXPECT_EQ(error.code(), ManagedObjectContext::DeniedDeleteError);
    EXPECT_TRUE(context().hasChanges());
    // Refreshing without merging drops the unsaved deletion, so the person is live again and the
    // next save is not denied.
    context().refreshObject(person, false);
    EXPECT_FALSE(person->isDeleted());

    // Cascade: the folder takes its notes and its companion record along.
    context().deleteObject(folder);
    EXPECT_TRUE(b->isDeleted());
    EXPECT_TRUE(person->toMany("notes").isEmpty());
    ASSERT_TRUE(context().save(&error)) << error.description().toStdString();
    open();
    // After the reopen, every Item and Info is gone, while the person and the tag stay. The tag's
    // link to a was already removed.
    EXPECT_TRUE(fetch("Item").isEmpty());
    EXPECT_TRUE(fetch("Info").isEmpty());
    EXPECT_EQ(fetch("Person").size(), 1);
    EXPECT_EQ(fetch("Tag").size(), 1);
    EXPECT_TRUE(fetch("Tag")[0]->toMany("notes").isEmpty());
}

// A second context resolves the saved id from the store, because the record is not registered in
// it.
TEST_F(StoreTest, DeletedRecordsAreNothingByIdentifier)
{
    auto note = insert("Note", {{"title", "n"}});
    ASSERT_TRUE(context().save());
    const ManagedObjectID id = note->objectID();
    ManagedObjectContext second(m_coordinator);
    ASSERT_TRUE(second.existingObjectWithID(id));
    EXPECT_EQ(second.existingObjectWithID(id)->stringValue("title"), "n");

    // Within the deleting context the id answers nothing as soon as deleteObject runs, before the
    // save.
    context().deleteObject(note);
    EXPECT_EQ(context().existingObjectWithID(id), nullptr);
    ASSERT_TRUE(context().save());
    Error error;
    // After the save the lookup fails with ObjectNotFoundError.
    EXPECT_EQ(context().existingObjectWithID(id, &error), nullptr);
    EXPECT_EQ(error.code(), ManagedObjectContext::ObjectNotFoundError);
    ManagedObjectContext third(m_coordinator);
    EXPECT_EQ(third.existingObjectWithID(id), nullptr);
    // An unsaved record of one context is nothing to another.
    auto unsaved = insert("Note");
    EXPECT_EQ(third.existingObjectWithID(unsaved->objectID()), nullptr);
}

TEST_F(StoreTest, SortLimitOffsetAndCount)
{
    // Ranks alternate with the index: delta, charlie and echo get 0, Alpha and Bravo get 1. The
    // titles mix upper and lower case.
    const QStringList names{"delta", "Alpha", "charlie", "Bravo", "echo"};
    for (int i = 0; i < names.size(); ++i)
        insert("Note", {{"title", names[i]}, {"rank", i % 2}});
    ASSERT_TRUE(context().save());
    open();
    FetchRequest request("Note");
    // Without case the order is Alpha, Bravo, charlie, delta, echo. Offset 1 and limit 3 leave
    // Bravo, charlie and delta.
    request.setSortDescriptors({SortDescriptor("title", true, SortDescriptor::Comparison::CaseInsensitive)});
    request.setFetchOffset(1);
    request.setFetchLimit(3);
    EXPECT_EQ(titles(context().executeFetchRequest(request)), QStringList({"Bravo", "charlie", "delta"}));
    // Rank descending puts the two rank-1 titles first, then the three rank-0 titles, each group
    // by title.
    request.setSortDescriptors({SortDescriptor("rank", false), SortDescriptor("title")});
    request.setFetchOffset(0);
    request.setFetchLimit(0);
    EXPECT_EQ(titles(context().executeFetchRequest(request)),
              QStringList({"Alpha", "Bravo", "charlie", "delta", "echo"}));
    EXPECT_EQ(context().executeFetchRequestForIDs(request).size(), 5);
    request.setFetchLimit(2);
    // The count honours the fetch limit and answers 2, not 5.
    EXPECT_EQ(context().countForFetchRequest(request), 2);
    request.setPredicate(Predicate::format("rank == 0"));
    request.setFetchLimit(0);
    // With the limit cleared, the rank == 0 rows are delta, charlie and echo, so the count is 3.
    EXPECT_EQ(context().countForFetchRequest(request), 3);
    // The same order when the sort must run in memory (a derived key).
    request.setPredicate({});
    // Descending by the derived upper-case key gives ECHO, DELTA and so on. The limit of 2 is
    // still applied after the in-memory sort.
    request.setSortDescriptors({SortDescriptor("shout", false)});
    request.setFetchLimit(2);
    EXPECT_EQ(titles(context().executeFetchRequest(request)), QStringList({"echo", "delta"}));
    // Unsaved changes take part in order and window.
    auto first = fetch("Note", Predicate::format("title == 'echo'"))[0];
    // An unsaved rename must move echo in the sort and in the window without a save.
    first->setValueForKey("title", "aaa");
    request.setSortDescriptors({SortDescriptor("title", true)});
    // The default comparison puts Alpha and Bravo ahead of aaa. Without case, aaa comes first.
    EXPECT_EQ(titles(context().executeFetchRequest(request)), QStringList({"Alpha", "Bravo"}));
    request.setSortDescriptors({SortDescriptor("title", true, SortDescriptor::Comparison::CaseInsensitive)});
    EXPECT_EQ(titles(context().executeFetchRequest(request)), QStringList({"aaa", "Alpha"}));
}

TEST_F(StoreTest, SortThroughToOneMatchesTheInMemoryOrder)
{
    auto zed = insert("Person", {{"name", "zed"}});
    auto amy = insert("Person", {{"name", "Amy"}});
    // n2 has no author, and n1 and n4 share one, so the sort must handle both nil and ties.
    const QList<std::pair<QString, ManagedObjectPtr>> rows{{"n1", zed}, {"n2", {}}, {"n3", amy}, {"n4", zed}};
    for (const auto& [title, author] : rows)
        insert("Note", {{"title", title}})->setToOne("author", author);
    ASSERT_TRUE(context().save());
    open();
    for (const auto comparison :
         {SortDescriptor::Comparison::Default, SortDescriptor::Comparison::CaseInsensitive}) {
        for (const bool ascending : {true, false}) {
            const QList<SortDescriptor> sort{SortDescriptor("author.name", ascending, comparison),
                                             SortDescriptor("title")};
            const QStringList inSql = titles(fetch("Note", {}, sort));
            // A comparator forces the in-memory path with the same comparison.
            const SortDescriptor same("author.name", ascending, comparison);
            // The outer descriptor stays ascending because the wrapped compareValues already
            // applies the direction. Reversing it here would reverse the order twice.
            const QList<SortDescriptor> memorySort{
                SortDescriptor("author.name", true,
                               [same](const QVariant& a, const QVariant& b) {
                                   return same.compareValues(a, b); // direction included
                               }),
                SortDescriptor("title")};
            // Streaming the comparison and the direction names the failing combination of the
            // four.
            EXPECT_EQ(inSql, titles(fetch("Note", {}, memorySort))) << int(comparison) << ascending;
        }
    }
    // The note with no author sorts first, then Amy, then zed's two notes, whose tie is broken by
    // title: n1 before n4.
    EXPECT_EQ(titles(fetch("Note", {}, {SortDescriptor("author.name"), SortDescriptor("title")})),
              QStringList({"n2", "n3", "n1", "n4"}));
}

TEST_F(StoreTest, BatchedFaultsLoadLazilyAndUnusedRecordsAreReleased)
{
    // Zero-padded two-digit titles make the string sort follow the numbers, so notes[i] holds
    // title n(i).
    for (int i = 0; i < 30; ++i)
        insert("Note", {{"title", QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0'))}});
    ASSERT_TRUE(context().save());
    open();
    FetchRequest request("Note");
    request.setSortDescriptors({SortDescriptor("title")});
    request.setFetchBatchSize(10);
    auto notes = context().executeFetchRequest(request);
    ASSERT_EQ(notes.size(), 30);
    for (const auto& n : notes)
        EXPECT_TRUE(n->isFault());
    // Reading index 5 fills ten records starting at 5, so 5 to 14 load and the neighbours 4 and 15
    // stay faults.
    EXPECT_EQ(notes[5]->stringValue("title"), "n05");
    for (int i = 5; i < 15; ++i)
        EXPECT_FALSE(notes[i]->isFault()) << i;
    EXPECT_TRUE(notes[15]->isFault());
    EXPECT_TRUE(notes[4]->isFault());

    // The context does not keep an unchanged record alive. Once the test's list is cleared, the
    // record is freed.
    std::weak_ptr<ManagedObject> weak = notes[0];
    notes.clear();
    EXPECT_TRUE(weak.expired());
    // A changed record is kept until saved.
    auto changed = fetch("Note", Predicate::format("title == 'n01'"))[0];
    changed->setValueForKey("title", "x");
    // A record with a pending change is kept by the context after the test drops it, and freed
    // once the save has written the change.
    weak = changed;
    changed.reset();
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(context().save());
    EXPECT_TRUE(weak.expired());
    // Turning into a fault runs the hook and reloads on next access.
    auto n = std::dynamic_pointer_cast<Note>(fetch("Note", Predicate::format("title == 'x'"))[0]);
    // Turning into a fault runs the fault hook once. The next access reads the saved title again.
    n->turnIntoFault();
    EXPECT_EQ(n->faultHooks, 1);
    EXPECT_TRUE(n->isFault());
    EXPECT_EQ(n->title(), "x");
}

// A list loads the records of a page of ids together; changed, new, duplicate and unknown ids are
// left as they are.
TEST_F(StoreTest, FaultsOfManyIdsLoadTogetherAndKeepUnsavedValues)
{
    for (int i = 0; i < 100; ++i)
        insert("Note", {{"title", QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0'))}});
    ASSERT_TRUE(context().save());
    open();
    FetchRequest request("Note");
    request.setSortDescriptors({SortDescriptor("title")});
    // Only ids are fetched. objectWithID then gives one fault per id without reading any row.
    const QList<ManagedObjectID> ids = context().executeFetchRequestForIDs(request);
    ASSERT_EQ(ids.size(), 100);
    QList<ManagedObjectPtr> notes;
    for (const ManagedObjectID& id : ids)
        notes.append(context().objectWithID(id));
    // Setting a value on note 3 changes it before the batch read, which must not overwrite the
    // change.
    notes[3]->setValueForKey("title", "changed");
    ASSERT_TRUE(notes[5]->isFault());
    auto fresh = insert("Note", {{"title", "new"}});
    // The request mixes the first 90 ids with a repeat, the temporary id of an unsaved note, and a
    // key far beyond the 100 stored rows.
    QList<ManagedObjectID> asked = ids.mid(0, 90);
    asked << ids[0] << fresh->objectID() << ManagedObjectID(ids[0].entity(), 999999);
    context().fireFaults(asked);
    // Exactly the 90 asked ids are filled and the other 10 stay faults, so the read follows the
    // list and not a batch size.
    for (int i = 0; i < 90; ++i)
        EXPECT_FALSE(notes[i]->isFault()) << i;
    for (int i = 90; i < 100; ++i)
        EXPECT_TRUE(notes[i]->isFault()) << i;
    EXPECT_EQ(notes[3]->stringValue("title"), "changed");
    EXPECT_EQ(notes[89]->stringValue("title"), "n89");
    EXPECT_EQ(fresh->stringValue("title"), "new");
    // The unknown key made no record, and looking it up still answers nothing.
    EXPECT_FALSE(context().existingObjectWithID(ManagedObjectID(ids[0].entity(), 999999)));
    // Reading a record outside the list still fills it on its own.
    EXPECT_EQ(notes[95]->stringValue("title"), "n95");
}

// The members of a to-many relationship of many records read together give each record what reading
// it alone gives, in the same order, through a join table and through the other side's key alike; a
// record changed meanwhile keeps its own list.
TEST_F(StoreTest, ToManyListsOfManyRecordsReadTogetherAsEachAlone)
{
    QList<ManagedObjectPtr> tags;
    for (int i = 0; i < 5; ++i)
        tags.append(insert("Tag", {{"name", QStringLiteral("t%1").arg(i)}}));
    QList<ManagedObjectPtr> folders;
    for (int i = 0; i < 3; ++i)
        folders.append(insert("Folder", {{"title", QStringLiteral("f%1").arg(i)}}));
    // Note i gets i % 4 tags, added from the highest t down. For i = 3 that is tags 1, 0, 4, not
    // in index order. Each note with i % 5 != 0 goes to folder i % 3, which gives 16 notes per
    // folder.
    for (int i = 0; i < 60; ++i) {
        auto note = insert("Note", {{"title", QStringLiteral("n%1").arg(i)}});
        // Some with no tag, some with several, in an order of their own.
        for (int t = i % 4; t > 0; --t)
            note->addToMany("tags", tags.at((i + t) % tags.size()));
        if (i % 5 != 0)
            note->setToOne("folder", folders.at(i % folders.size()));
    }
    ASSERT_TRUE(context().save());
    open();
    FetchRequest notesRequest("Note");
    const QList<ManagedObjectID> noteIds = context().executeFetchRequestForIDs(notesRequest);
    const QList<ManagedObjectID> folderIds = context().executeFetchRequestForIDs(FetchRequest("Folder"));
    const QList<ManagedObjectID> tagIds = context().executeFetchRequestForIDs(FetchRequest("Tag"));
    ASSERT_EQ(noteIds.size(), 60);
    ASSERT_FALSE(tagIds.isEmpty());
    // What each gives alone, read in a context of its own.
    ManagedObjectContext alone(context().coordinator());
    const auto membersAlone = [&](const ManagedObjectID& id, const char* key) {
        return alone.objectWithID(id)->toManyIDs(QLatin1String(key));
    };
    QList<ManagedObjectPtr> notes, folderRecords;
    for (const ManagedObjectID& id : noteIds)
        notes.append(context().objectWithID(id));
    for (const ManagedObjectID& id : folderIds)
        folderRecords.append(context().objectWithID(id));
    // An unsaved list of one tag on note 7. The joint read must keep it and not replace it with
    // the stored list.
    notes[7]->setToMany("tags", {context().objectWithID(tagIds.constFirst())});
    RelationshipReads::read(context(), notes, QStringLiteral("tags"));
    RelationshipReads::read(context(), folderRecords, QStringLiteral("notes"));
    // An unknown relationship name must not stop the test: the call goes on to the checks below.
    RelationshipReads::read(context(), notes, QStringLiteral("nothing of that name"));
    QList<QList<ManagedObjectID>> tagLists, folderLists;
    for (const ManagedObjectPtr& note : notes)
        tagLists.append(note->toManyIDs("tags"));
    for (const ManagedObjectPtr& folder : folderRecords)
        folderLists.append(folder->toManyIDs("notes"));
    // Each stored list must equal what the record gives alone, in the same order. Note 7 must keep
    // its single tag.
    for (qsizetype i = 0; i < notes.size(); ++i) {
        if (i == 7)
            EXPECT_EQ(tagLists[i].size(), 1);
        else
            EXPECT_EQ(tagLists[i], membersAlone(noteIds[i], "tags")) << i;
    }
    for (qsizetype i = 0; i < folderRecords.size(); ++i) {
        EXPECT_EQ(folderLists[i], membersAlone(folderIds[i], "notes")) << i;
        // 16 per folder comes from the i % 5 and i % 3 pattern above: four notes in each run of
        // 15.
        EXPECT_EQ(folderLists[i].size(), 16);
    }
}

TEST_F(StoreTest, ObserversBetweenRecordsFollowChangesAndEndWithTheObserver)
{
    auto person = insert("Person", {{"name", "old"}});
    auto note = insert("Note");
    QStringList seen;
    // The note observes the person's name. The callback records the key and the value it sees.
    person->addObserver("name", note.get(), [&](ManagedObject* o, const QString& key) {
        seen.append(key + "=" + o->stringValue(key));
    });
    person->setValueForKey("name", "new");
    // Setting an equal value calls no observer, while the manual didChangeValueForKey calls it, so
    // two entries are expected.
    person->setValueForKey("name", "new"); // no change, no call
    person->didChangeValueForKey("name");
    EXPECT_EQ(seen, QStringList({"name=new", "name=new"}));
    context().deleteObject(note);
    ASSERT_TRUE(context().save());
    // The observer is deleted, saved away and no longer held. Later changes reach no callback.
    note.reset(); // the observer is gone: its watch ends
    person->setValueForKey("name", "again");
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(StoreTest, ObjectsDidChangeAnnouncesInsertsUpdatesAndDeletes)
{
    auto keep = insert("Note", {{"title", "keep"}});
    auto drop = insert("Note", {{"title", "drop"}});
    ASSERT_TRUE(context().save());
    QList<ObjectsDidChangeNotification> notes;
    QObject::connect(&context(), &ManagedObjectContext::objectsDidChange,
                     [&](const ObjectsDidChangeNotification& n) { notes.append(n); });
    keep->setValueForKey("title", "kept");
    context().deleteObject(drop);
    auto added = insert("Note");
    // The notification comes later on the event loop, so the test waits for it instead of checking
    // at once.
    ASSERT_TRUE(waitUntil([&] { return !notes.isEmpty(); }));
    ASSERT_EQ(notes.size(), 1); // coalesced in one turn of the event loop
    EXPECT_EQ(notes[0].updated, QList<ManagedObjectPtr>{keep});
    EXPECT_EQ(notes[0].deleted, QList<ManagedObjectPtr>{drop});
    EXPECT_EQ(notes[0].inserted, QList<ManagedObjectPtr>{added});
    // reset discards everything. The last notification says all records are invalid, and no change
    // is left.
    context().reset();
    EXPECT_TRUE(notes.last().invalidatedAll);
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(StoreTest, UnsavedChangesAreToldPerEntityWithTheirSubEntities)
{
    auto note = insert("Note", {{"title", "note"}});
    auto person = insert("Person", {{"name", "ann"}});
    auto tag = insert("Tag", {{"name", "t"}});
    ASSERT_TRUE(context().save());
    // Wraps the context query so that each check passes a set of entity names.
    const auto changedOf = [&](const QSet<QString>& names) { return context().hasChangesForEntities(names); };
    EXPECT_FALSE(changedOf({"Item", "Note", "Person", "Tag"}));

    // One row per kind of change. The entities in changed must answer true and those in unchanged
    // false, until the save.
    struct Row
    {
        const char* what;
        std::function<void()> change;
        QSet<QString> changed;   // answer true
        QSet<QString> unchanged; // answer false
    };
    // The rows run in order, and each saves at the end, so each row starts with no pending change.
    const QList<Row> rows = {
        {"update",
         [&] { person->setValueForKey("name", "bob"); },
         {"Person"},
         {"Note", "Item", "Tag", "Folder"}},
        // A record of a sub-entity is a change of its parent, never of a sibling.
        {"insert", [&] { insert("Folder"); }, {"Folder", "Item"}, {"Note", "Person"}},
        {"delete", [&] { context().deleteObject(tag); }, {"Tag"}, {"Item", "Profile"}},
        {"update of a sub-entity", [&] { note->setValueForKey("body", "b"); }, {"Note", "Item"}, {"Folder"}},
    };
    for (const Row& row : rows) {
        row.change();
        for (const QString& name : row.changed)
            EXPECT_TRUE(changedOf({name})) << row.what << " " << qPrintable(name);
        for (const QString& name : row.unchanged)
            EXPECT_FALSE(changedOf({name})) << row.what << " " << qPrintable(name);
        // The union is true when any one of the names has a change.
        EXPECT_TRUE(changedOf(row.unchanged + row.changed)) << row.what;
        ASSERT_TRUE(context().save());
        // After the save, the entities the row changed answer false again.
        EXPECT_FALSE(changedOf(row.changed)) << row.what;
    }
}

TEST_F(StoreTest, StoreReopenedWithALargerModelKeepsItsData)
{
    auto note = insert("Note", {{"title", "kept"}, {"rank", 7}});
    auto person = insert("Person", {{"name", "p"}});
    note->setToOne("author", person);
    ASSERT_TRUE(context().save());
    note.reset();
    person.reset();

    // open(true) opens the same file with the larger model, which adds color, Label and the label
    // relationships.
    open(true);
    auto notes = fetch("Note");
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0]->stringValue("title"), "kept");
    EXPECT_EQ(notes[0]->int64Value("rank"), 7);
    EXPECT_FALSE(notes[0]->valueForKey("color").isValid()); // the added column is empty for old rows
    EXPECT_EQ(notes[0]->valueForKeyPath("author.name").toString(), "p");
    notes[0]->setValueForKey("color", "red");
    auto label = insert("Label", {{"text", "l"}});
    notes[0]->addToMany("labels", label);
    notes[0]->setToOne("mainLabel", label);
    EXPECT_EQ(insert("Note")->stringValue("color"), "blue"); // default of the new attribute
    ASSERT_TRUE(context().save());
    // A reopen with the larger model must read the values and links saved through it from the
    // file.
    open(true);
    auto kept = fetch("Note", Predicate::format("title == 'kept'"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0]->stringValue("color"), "red");
    EXPECT_EQ(kept[0]->valueForKeyPath("mainLabel.text").toString(), "l");
    EXPECT_EQ(kept[0]->valueForKeyPath("labels.text").toList(), QVariantList{"l"});
    EXPECT_EQ(fetch("Label")[0]->toManyCount("notes"), 1);
    EXPECT_EQ(fetch("Note", Predicate::format("color == %@", "red")).size(), 1);
    // ANY through a to-many reaches the new labels relationship in a predicate.
    EXPECT_EQ(fetch("Note", Predicate::format("ANY labels.text == 'l'")).size(), 1);
    // The original model still opens the file that the larger one extended.
    open(false);
    // The note made for the default check has no title and is listed as an empty one, ahead of
    // kept.
    EXPECT_EQ(titles(fetch("Note", {}, {SortDescriptor("title")})), QStringList({"", "kept"}));
}

TEST_F(StoreTest, RemovedStoreClosesEveryConnectionUntilAnotherIsAdded)
{
    insert("Note", {{"title", "old"}});
    ASSERT_TRUE(context().save());
    ManagedObjectContext other(m_coordinator);
    FetchRequest notes("Note");
    // The other context reads through its own connection, so more than one connection is open when
    // the store is removed.
    ASSERT_EQ(other.executeFetchRequest(notes).size(), 1);
    auto unsaved = insert("Note", {{"title", "unsaved"}});
    // The -wal file exists while the store is open, so its absence after the removal shows the
    // connections closed.
    ASSERT_TRUE(QFile::exists(m_path + "-wal"));

    m_coordinator->removePersistentStore();
    EXPECT_FALSE(m_coordinator->hasStore());
    EXPECT_TRUE(m_coordinator->storePath().isEmpty());
    // Every connection is closed: the last one took its journal with it.
    EXPECT_FALSE(QFile::exists(m_path + "-wal"));
    EXPECT_FALSE(QFile::exists(m_path + "-shm"));
    Error error;
    // With no store, a fetch answers a FetchError, a count answers -1, and a save answers a
    // SaveError, and the unsaved change is kept.
    EXPECT_TRUE(other.executeFetchRequest(notes, &error).isEmpty());
    EXPECT_EQ(error.code(), ManagedObjectContext::FetchError);
    EXPECT_EQ(other.countForFetchRequest(notes), -1);
    EXPECT_FALSE(context().save(&error));
    EXPECT_EQ(error.code(), ManagedObjectContext::SaveError);
    EXPECT_TRUE(context().hasChanges());

    // Another store at another place: both contexts forget the old records and use the new file.
    const QString second = QDir(home().path()).filePath(QStringLiteral("second.storedata"));
    // Adding a store empties both contexts: the unsaved record loses its context, and the other
    // context counts the new file's 0 notes.
    m_coordinator->addPersistentStore(second);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_FALSE(unsaved->managedObjectContext());
    EXPECT_EQ(other.countForFetchRequest(notes), 0);
    auto fresh = insert("Note", {{"title", "fresh"}});
    ASSERT_TRUE(context().save(&error)) << error.description().toStdString();
    EXPECT_EQ(titles(other.executeFetchRequest(notes)), QStringList{"fresh"});
    // A second removal with no store is a no-op. Adding the first file back shows old and not the
    // unsaved note.
    m_coordinator->removePersistentStore();
    m_coordinator->removePersistentStore(); // nothing to do
    m_coordinator->addPersistentStore(m_path);
    EXPECT_EQ(titles(other.executeFetchRequest(notes)), QStringList{"old"});
}

TEST_F(StoreTest, ConnectionsOfContextsThatWentServeLaterContextsWithCurrentData)
{
    const FetchRequest notes("Note");
    insert("Note", {{"title", "one"}});
    ASSERT_TRUE(context().save());
    {
        ManagedObjectContext gone(m_coordinator);
        ASSERT_EQ(titles(gone.executeFetchRequest(notes)), QStringList{"one"});
    }
    insert("Note", {{"title", "two"}});
    ASSERT_TRUE(context().save());
    {
        ManagedObjectContext next(m_coordinator);
        EXPECT_EQ(titles(next.executeFetchRequest(notes)), QStringList({"one", "two"}));
    }
    // Worker threads come and go, each with its context: each sees the saves made before it.
    for (int round = 0; round < 6; ++round) {
        qint64 seen = -1;
        std::thread([&] {
            ManagedObjectContext mine(m_coordinator);
            seen = mine.countForFetchRequest(notes);
            mine.insertNewObject("Note")->setValueForKey("title", QStringLiteral("w%1").arg(round));
            ASSERT_TRUE(mine.save());
        }).join();
        // Two notes before the loop, plus one from the worker and one from the main context per
        // round, give 2 + 2 × round when a worker counts.
        EXPECT_EQ(seen, 2 + 2 * round);
        insert("Note", {{"title", QStringLiteral("m%1").arg(round)}});
        ASSERT_TRUE(context().save());
    }
    // Kept connections close with the store and never reach the store added next.
    m_coordinator->removePersistentStore();
    EXPECT_FALSE(QFile::exists(m_path + "-wal"));
    const QString second = QDir(home().path()).filePath(QStringLiteral("second.storedata"));
    m_coordinator->addPersistentStore(second);
    {
        ManagedObjectContext fresh(m_coordinator);
        EXPECT_EQ(fresh.countForFetchRequest(notes), 0);
    }
    m_coordinator->removePersistentStore();
    m_coordinator->addPersistentStore(m_path);
    ManagedObjectContext back(m_coordinator);
    // 14 is 2 + 6 rounds × 2 notes, all still in the first file.
    EXPECT_EQ(back.countForFetchRequest(notes), 14);
}

TEST_F(StoreTest, StoreRemovedWhileAnotherThreadReadsAndWrites)
{
    // The worker's reads and writes wait for the removal or answer errors; none runs on a closed
    // connection, and the worker ends up writing to the store added last.
    std::atomic<bool> stop = false;
    std::atomic<int> rounds = 0;
    std::atomic<int> failures = 0;
    // The worker inserts, saves, counts and resets in a loop until stop, counting each round and
    // each failed save or count.
    std::thread worker([&] {
        ManagedObjectContext mine(m_coordinator);
        int i = 0;
        while (!stop) {
            mine.insertNewObject("Note")->setValueForKey("title", QStringLiteral("w%1").arg(i++));
            Error error;
            if (!mine.save(&error) || mine.countForFetchRequest(FetchRequest("Note")) < 0)
                ++failures;
            mine.reset();
            ++rounds;
        }
    });
    const QString second = QDir(home().path()).filePath(QStringLiteral("second.storedata"));
    // Three switches ending at second. Before each switch the worker must finish at least three
    // more rounds, so the removal happens while it works.
    for (const QString& next : {second, m_path, second}) {
        const int before = rounds;
        EXPECT_TRUE(waitUntil([&] { return rounds > before + 2; }, 20000));
        m_coordinator->removePersistentStore();
        m_coordinator->addPersistentStore(next);
    }
    const int before = rounds;
    EXPECT_TRUE(waitUntil([&] { return rounds > before + 2; }, 20000));
    stop = true;
    worker.join();
    EXPECT_GT(context().countForFetchRequest(FetchRequest("Note")), 0);
    // The store added last is the one in use.
    EXPECT_EQ(m_coordinator->storePath(), second);
}

TEST_F(StoreTest, FileOfThePreviousLayoutOpensWithItsData)
{
    auto note = insert("Note", {{"title", "kept"}});
    auto person = insert("Person", {{"name", "p"}, {"address", "p@x.com"}});
    note->setToOne("author", person);
    person->setToOne("profile", insert("Profile", {{"bio", "b"}}));
    ASSERT_TRUE(context().save());
    note.reset();
    person.reset();
    // Releasing context and coordinator before the raw sqlite3 edit lets the program's connections
    // close first.
    m_context.reset();
    m_coordinator.reset();
    // The previous layout indexed every link, on both sides of one-to-one pairs, over every row.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
    // Puts back the older layout: the author index rebuilt, an index on each side of the
    // person–profile pair, and one index named mine that the program does not make.
    const char* previous = "DROP INDEX \"ZItem_author_index\";"
                           "CREATE INDEX \"ZItem_author_index\" ON \"ZItem\" (\"author\");"
                           "CREATE INDEX \"ZPerson_profile_index\" ON \"ZPerson\" (\"profile\");"
                           "CREATE INDEX \"ZProfile_person_index\" ON \"ZProfile\" (\"person\");"
                           "CREATE INDEX mine ON ZPerson (name);";
    ASSERT_EQ(sqlite3_exec(db, previous, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    // The older file must open and answer queries through the author and profile links.
    open();
    auto notes = fetch("Note", Predicate::format("author.address == %@", "p@x.com"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0]->stringValue("title"), "kept");
    auto people = fetch("Person");
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people[0]->toManyCount("notes"), 1);
    EXPECT_EQ(fetch("Note", Predicate::format("author == %@", people[0])).size(), 1);
    EXPECT_EQ(people[0]->valueForKeyPath("profile.bio").toString(), "b");
    EXPECT_EQ(fetch("Profile")[0]->toOne("person"), people[0]);

    // The indexes this program no longer reads are gone; the others, and one it did not make, stay.
    m_context.reset();
    m_coordinator.reset();
    ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
    QStringList indexes;
    sqlite3_stmt* s = nullptr;
    // Only indexes with SQL text are listed. SQLite's automatic indexes for constraints have NULL
    // sql and are left out.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", -1, &s,
                       nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        indexes.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
    sqlite3_finalize(s);
    sqlite3_close(db);
    // The author index stays, and so does the foreign one. The two one-to-one indexes are dropped
    // on opening.
    EXPECT_TRUE(indexes.contains("ZItem_author_index"));
    EXPECT_TRUE(indexes.contains("mine"));
    EXPECT_FALSE(indexes.contains("ZPerson_profile_index"));
    EXPECT_FALSE(indexes.contains("ZProfile_person_index"));
}

TEST_F(StoreTest, EntitiesWithManyKeysKeepEveryValueAndChange)
{
    // Records keep values and changed keys compactly for up to 64 keys, and otherwise beyond that.
    using T = AttributeDescription::Type;
    // A model built here: 70 string attributes and 66 to-ones, so the keys of one record run past
    // 64.
    auto model = std::make_shared<ManagedObjectModel>();
    auto& wide = model->addEntity("Wide");
    for (int i = 0; i < 70; ++i)
        wide.addAttribute(QStringLiteral("a%1").arg(i), T::String);
    for (int i = 0; i < 66; ++i)
        wide.addToOne(QStringLiteral("r%1").arg(i), "Wide", QString());
    model->finalize();
    // The old context goes before the coordinator is replaced, and the new file keeps the
    // fixture's store alone.
    m_context.reset();
    m_coordinator = std::make_shared<PersistentStoreCoordinator>(model);
    m_coordinator->addPersistentStore(QDir(home().path()).filePath(QStringLiteral("wide.storedata")));
    m_context = std::make_unique<ManagedObjectContext>(m_coordinator);

    auto a = context().insertNewObject("Wide");
    auto b = context().insertNewObject("Wide");
    // The indexes 0, 3, 63, 64 and 69 sit on both sides of 64, and r1 and r65 do the same for the
    // to-ones.
    for (int i : {0, 3, 63, 64, 69})
        a->setValueForKey(QStringLiteral("a%1").arg(i), QStringLiteral("v%1").arg(i));
    a->setToOne("r65", b);
    a->setToOne("r1", b);
    ASSERT_TRUE(context().save());
    a.reset();
    b.reset();
    // The reset drops both records, so the fetch below reads the row from the file.
    context().reset();

    auto rows = fetch("Wide", Predicate::format("a69 == 'v69'"));
    ASSERT_EQ(rows.size(), 1);
    auto row = rows[0];
    for (int i = 0; i < 70; ++i) {
        // Attributes that were never set read back as empty strings. The set ones keep their
        // values.
        const bool set = QList<int>{0, 3, 63, 64, 69}.contains(i);
        EXPECT_EQ(row->valueForKey(QStringLiteral("a%1").arg(i)).toString(),
                  set ? QStringLiteral("v%1").arg(i) : QString())
            << i;
    }
    ASSERT_TRUE(row->toOne("r65"));
    EXPECT_EQ(row->toOne("r65"), row->toOne("r1"));
    EXPECT_FALSE(row->toOne("r64"));
    EXPECT_FALSE(row->isUpdated());
    row->setValueForKey("a66", "new");
    row->setValueForKey("a63", QVariant()); // back to nil
    row->setToOne("r64", row);
    EXPECT_TRUE(row->isUpdated());
    // Exactly the three changed keys are reported, though they lie on both sides of 64 and one is
    // a to-one.
    EXPECT_EQ(row->changedValues().keys(), QStringList({"a63", "a66", "r64"}));
    ASSERT_TRUE(context().save());
    row.reset();
    rows.clear();
    context().reset();
    // After another reset, a63 is invalid again, a64 is untouched, and the self-link r64 is back.
    row = fetch("Wide", Predicate::format("a66 == 'new'")).value(0);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->valueForKey("a63").isValid());
    EXPECT_EQ(row->stringValue("a64"), "v64");
    EXPECT_EQ(row->toOne("r64"), row);
}

TEST_F(StoreTest, LargeSaveReleasesWhatNobodyHoldsAndKeepsTheRest)
{
    QList<ManagedObjectID> ids;
    ManagedObjectPtr held;
    // 3000 notes are saved at once. Only note 1234 is held by the test.
    for (int i = 0; i < 3000; ++i) {
        auto note = insert("Note", {{"title", QStringLiteral("n%1").arg(i)}});
        ids.append(note->objectID());
        if (i == 1234)
            held = note;
    }
    auto folder = insert("Folder", {{"title", "kept"}}); // its Info companion is held by nobody
    ASSERT_TRUE(context().save());
    // After the save only the held note and the held folder stay registered. The other notes, held
    // by nobody, are released.
    EXPECT_EQ(context().objectRegisteredForID(held->objectID()), held);
    EXPECT_EQ(context().objectRegisteredForID(folder->objectID()), folder);
    EXPECT_FALSE(context().objectRegisteredForID(ids[0]));
    EXPECT_FALSE(context().objectRegisteredForID(ids[2999]));
    EXPECT_EQ(held->managedObjectContext(), &context());
    // The held note still belongs to the context, so a change to it counts as a change and can be
    // saved.
    held->setValueForKey("title", "changed");
    EXPECT_TRUE(context().hasChanges());
    ASSERT_TRUE(context().save());
    auto all = fetch("Note", {}, {SortDescriptor("title")});
    ASSERT_EQ(all.size(), 3000);
    // A fetch of all notes gives back the held object itself, not a second object for the same
    // row.
    EXPECT_TRUE(all.contains(held));
    EXPECT_EQ(fetch("Note", Predicate::format("title == 'changed'")).value(0), held);
    // The info record was released but comes back on demand, and its link leads back to the same
    // folder object.
    EXPECT_EQ(folder->valueForKeyPath("info.folder"), QVariant::fromValue(ManagedObjectPtr(folder)));
}

TEST_F(StoreTest, UnusableFilesRaiseTheNamedException)
{
    const QString junk = QDir(home().path()).filePath(QStringLiteral("junk.storedata"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const QString foreign = QDir(home().path()).filePath(QStringLiteral("foreign.sqlite"));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes (x TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    struct Case
    {
        QString path;
    };
    // The four paths that must fail: a file of filler bytes, an SQLite file with foreign tables, a
    // path under a missing folder, and a directory.
    const QList<Case> cases{{junk},
                            {foreign},
                            {QDir(home().path()).filePath(QStringLiteral("missing/folder/data.storedata"))},
                            {home().path()}};
    for (const Case& c : cases) {
        // Each case gets a fresh coordinator, so one failure cannot carry over to the next case.
        auto psc = std::make_shared<PersistentStoreCoordinator>(makeTestModel());
        try {
            psc->addPersistentStore(c.path);
            // Reached only when the call did not throw, which counts as a failure.
            ADD_FAILURE() << "no exception for " << c.path.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.name(), PersistentStoreCoordinator::kPersistentStoreOpenException)
                << c.path.toStdString();
            EXPECT_FALSE(e.reason().isEmpty());
        }
        // After a failed open the coordinator has no store.
        EXPECT_FALSE(psc->hasStore());
    }
    // A store written by a newer version of the program is refused, and left alone.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
        // A schema version this model does not know must make the open throw.
        ASSERT_EQ(sqlite3_exec(db, "UPDATE Z_METADATA SET Z_VALUE = 99 WHERE Z_KEY = 'schemaVersion'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        auto psc = std::make_shared<PersistentStoreCoordinator>(makeTestModel());
        EXPECT_THROW(psc->addPersistentStore(m_path), Exception);
    }
    // A damaged store: opening raises the named exception, or reading answers an error; nothing crashes.
    {
        // 300 notes make the file larger than 8192 bytes, so there are pages to overwrite after
        // the first 4096 bytes.
        for (int i = 0; i < 300; ++i)
            insert("Note", {{"title", QStringLiteral("note %1").arg(i)}});
        ASSERT_TRUE(context().save());
        m_context.reset();
        m_coordinator.reset();
        QFile store(m_path);
        ASSERT_TRUE(store.open(QIODevice::ReadWrite));
        const qint64 size = store.size();
        ASSERT_GT(size, 8192);
        store.seek(4096);
        store.write(QByteArray(int(size - 4096), '\xA5'));
        store.close();
        // Removing the -wal and -shm files leaves only the damaged main file to open.
        QFile::remove(m_path + "-wal");
        QFile::remove(m_path + "-shm");
        auto psc = std::make_shared<PersistentStoreCoordinator>(makeTestModel());
        // Either result is accepted: an open that throws the named exception, or a fetch that
        // reports an error.
        try {
            psc->addPersistentStore(m_path);
            ManagedObjectContext damaged(psc);
            Error error;
            damaged.executeFetchRequest(FetchRequest("Note"), &error);
            EXPECT_FALSE(error.isNull());
        } catch (const Exception& e) {
            EXPECT_EQ(e.name(), PersistentStoreCoordinator::kPersistentStoreOpenException);
        }
    }
    // The junk file is left as it was.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The filler file still holds its 4096 bytes, so a failed open wrote nothing to it.
    EXPECT_EQ(file.readAll(), QByteArray(4096, 'x'));
}

// The context's own thread lets go of records while another thread uses the context under its lock:
// the registry loses no record of either and keeps none that went.
TEST_F(StoreTest, RecordsLetGoWhileAnotherThreadUsesTheContextUnderItsLock)
{
    constexpr int kRecords = 4000;
    constexpr int kHalf = kRecords / 2;
    QList<ManagedObjectID> ids;
    for (int i = 0; i < kRecords; ++i)
        ids.append(insert("Note", {{"title", QStringLiteral("n%1").arg(i)}})->objectID());
    ASSERT_TRUE(context().save());
    // Each round starts with an empty registry. The main thread holds the first half, and the
    // worker loads the second half.
    for (int round = 0; round < 5; ++round) {
        context().reset();
        QList<ManagedObjectPtr> mine;
        for (int i = 0; i < kHalf; ++i)
            mine.append(context().objectWithID(ids[i]));
        std::atomic<bool> locked = false;
        QList<ManagedObjectPtr> theirs;
        // The worker holds the context lock while it adds entries to the registry.
        std::thread worker([&] {
            context().lock();
            locked = true;
            // Grows the registry while this thread erases from it.
            for (int i = kHalf; i < kRecords; ++i)
                theirs.append(context().objectWithID(ids[i]));
            context().unlock();
        });
        // The spin waits until the worker holds the lock, so the releases below overlap with the
        // worker's additions.
        while (!locked)
            std::this_thread::yield();
        // Dropping one handle at a time releases the records on the main thread while the worker
        // adds others.
        while (!mine.isEmpty())
            mine.removeLast();
        worker.join();
        // No released record may remain, and every record the worker holds must be registered as
        // the same object.
        for (int i = 0; i < kHalf; ++i)
            ASSERT_FALSE(context().objectRegisteredForID(ids[i])) << round << " " << i;
        for (int i = kHalf; i < kRecords; ++i)
            ASSERT_EQ(context().objectRegisteredForID(ids[i]), theirs[i - kHalf]) << round << " " << i;
        theirs.clear();
    }
    EXPECT_EQ(context().countForFetchRequest(FetchRequest("Note")), kRecords);
}

TEST_F(StoreTest, ContextLockIsReentrantAndExcludesOtherThreads)
{
    // Locking twice on one thread must not deadlock, so the lock is reentrant.
    context().lock();
    context().lock();
    bool otherGotIt = true;
    // While this thread holds the lock, tryLock from another thread fails instead of waiting.
    std::thread other([&] { otherGotIt = context().tryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    // Two unlocks match the two locks. Only then may another thread take the lock.
    context().unlock();
    context().unlock();
    std::thread again([&] {
        otherGotIt = context().tryLock();
        // The lock is released only if taken, so the context ends the test unlocked.
        if (otherGotIt)
            context().unlock();
    });
    again.join();
    EXPECT_TRUE(otherGotIt);
}

} // namespace tavrel::test
