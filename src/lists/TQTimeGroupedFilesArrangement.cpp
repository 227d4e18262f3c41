// The arrangement of TQTimeGroupedFilesController: the rows of a fetch put in their groups under their
// headers, and the rows shown narrowed to some of their documents.
#include "lists/TQTimeGroupedFilesController.h"

namespace tavrel {

// Gives the header of a group and keeps its number key and its wrapper from one arrangement to the
// next. The name joins the group, the title and how many headers with the same group and title
// came before in this arrangement, so two headers with one title get names ending 0 and 1 and
// distinct keys. A name seen before gets its former key, otherwise a new one from m_nextHeaderKey;
// a key of 0 is taken as none.
TQGroupWrapperPtr TQTimeGroupedFilesController::header(qint32 group, const QString& title)
{
    const QString base = QString::number(group) + QChar(0x1F) + title;
    const int occurrence = m_arrangingTitles.value(base, 0);
    m_arrangingTitles.insert(base, occurrence + 1);
    const QString name = base + QChar(0x1F) + QString::number(occurrence);
    qint64 key = m_headerKeys.value(name, 0);
    if (!key) {
        key = m_nextHeaderKey++;
        m_headerKeys.insert(name, key);
    }
    // The wrapper of the last arrangement under that key is reused, so a header that stays is the
    // same object.
    TQGroupWrapperPtr wrapper = m_headers.value(key);
    if (!wrapper)
        wrapper = TQGroupWrapper::groupOf(group, title);
    m_arrangingHeaders.insert(key, wrapper);
    // m_keyOfHeader lets arrangeFetchedRows find the key of each group's header from its wrapper.
    m_keyOfHeader.insert(wrapper.get(), key);
    return wrapper;
}

QList<ManagedObjectID> TQTimeGroupedFilesController::arrangeFetchedRows(const QList<ManagedObjectID>& ids,
                                                                        const ColumnValues& values)
{
    m_groupOfID.clear();
    m_groupOfIDValid = false;
    m_arranged = {};
    m_headerRows.clear();
    m_arrangedRowByRow = false;
    // Without a groupper, with no rows, or with values that do not line up one to one with the
    // ids, there are no headers: the ones shown now move to the former headers and the rows stay
    // as fetched. Only the no-groupper case counts as row by row.
    if (m_groupper == Groupper::None || ids.isEmpty() || values.rowCount() != ids.size()) {
        keepFormerHeaders({});
        m_headers.clear();
        m_headerKeys.clear();
        // In the order fetched: some of the rows keep it.
        m_arranged = ids;
        m_arrangedRowByRow = m_groupper == Groupper::None;
        return ids;
    }
    QList<Row> rows;
    rows.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        rows.append(Row{ids.at(i), &values, i});
    m_arrangingTitles.clear();
    m_arrangingHeaders.clear();
    m_keyOfHeader.clear();
    // Each grouper sets this through setGroupedRowByRow.
    m_groupedRowByRow = false;
    const QList<Group> groups = groupRows(m_groupper, rows);

    // Keys of headers no longer shown are forgotten.
    for (auto it = m_headerKeys.begin(); it != m_headerKeys.end();)
        it = m_arrangingHeaders.contains(it.value()) ? std::next(it) : m_headerKeys.erase(it);
    // Headers still shown but absent from the new arrangement keep their wrappers before m_headers
    // is replaced.
    keepFormerHeaders(m_arrangingHeaders);
    m_headers = m_arrangingHeaders;
    m_arrangingHeaders.clear();

    QList<ManagedObjectID> arranged;
    arranged.reserve(ids.size() + groups.size());
    std::vector<qsizetype> headerRows;
    headerRows.reserve(size_t(groups.size()));
    bool headless = false;
    for (const Group& group : groups) {
        const qint64 key = group.header ? m_keyOfHeader.value(group.header.get(), 0) : 0;
        if (key) {
            headerRows.push_back(arranged.size());
            arranged.append(ownRowID(key));
        } else if (!arranged.isEmpty()) {
            headless = true;
        }
        arranged.append(group.ids);
    }
    // A document lies under the header above it, unless a group without one comes after the first:
    // then the documents' headers are noted now.
    if (headless) {
        m_groupOfID.reserve(ids.size());
        for (const Group& group : groups) {
            const qint64 key = group.header ? m_keyOfHeader.value(group.header.get(), 0) : 0;
            if (key)
                for (const ManagedObjectID& id : group.ids)
                    m_groupOfID.insert(id, key);
        }
        m_groupOfIDValid = true;
    } else {
        // The rows and header positions are kept for groupOfRow and narrowArrangedRows; a headless
        // arrangement leaves m_arranged empty, so narrowArrangedRows declines it.
        m_arranged = arranged;
        m_headerRows = std::move(headerRows);
        m_arrangedRowByRow = m_groupedRowByRow;
    }
    return arranged;
}

std::optional<QList<ManagedObjectID>> TQTimeGroupedFilesController::narrowArrangedRows(const KeptRecord& kept)
{
    // Only the rows of the last arrangement, each where its own values put it, narrow as they would
    // arrange: a header goes with the last of its documents.
    if (!m_arrangedRowByRow || arrangedObjectIDs() != m_arranged)
        return std::nullopt;
    QList<ManagedObjectID> rows;
    rows.reserve(m_arranged.size());
    std::vector<qsizetype> headerRows;
    QHash<qint64, TQGroupWrapperPtr> headers;
    const ManagedObjectID* pending = nullptr;
    // A header waits as pending until one of its documents is kept, so a header whose documents
    // are all dropped leaves with them. Example: H1, a, b, H2, c with only b kept gives H1, b.
    for (const ManagedObjectID& id : std::as_const(m_arranged)) {
        if (isOwnRowID(id)) {
            pending = &id;
            continue;
        }
        if (!kept(id))
            continue;
        if (pending) {
            headerRows.push_back(rows.size());
            rows.append(*pending);
            headers.insert(pending->primaryKey(), m_headers.value(pending->primaryKey()));
            pending = nullptr;
        }
        rows.append(id);
    }
    // Keys of dropped headers are forgotten, headers still shown keep their wrappers as former
    // headers, and the document index is rebuilt when groupOfRow next needs it.
    for (auto it = m_headerKeys.begin(); it != m_headerKeys.end();)
        it = headers.contains(it.value()) ? std::next(it) : m_headerKeys.erase(it);
    keepFormerHeaders(headers);
    m_headers = std::move(headers);
    m_arranged = rows;
    m_headerRows = std::move(headerRows);
    m_groupOfID.clear();
    m_groupOfIDValid = false;
    return rows;
}

// Carries into m_formerHeaders the wrapper of each header row shown now that next lacks, taken
// from the current headers or else from the former ones. groupAtRow can then still draw a header
// that stays on screen after leaving the arrangement. Former headers that are no longer shown are
// dropped.
void TQTimeGroupedFilesController::keepFormerHeaders(const QHash<qint64, TQGroupWrapperPtr>& next)
{
    QHash<qint64, TQGroupWrapperPtr> former;
    for (const ManagedObjectID& shown : arrangedObjectIDs()) {
        if (!isOwnRowID(shown) || next.contains(shown.primaryKey()))
            continue;
        const qint64 key = shown.primaryKey();
        const TQGroupWrapperPtr header = m_headers.value(key);
        if (TQGroupWrapperPtr kept = header ? header : m_formerHeaders.value(key))
            former.insert(key, kept);
    }
    m_formerHeaders = std::move(former);
}

} // namespace tavrel
