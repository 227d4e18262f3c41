#include "platform/runtime/PdfPageTree.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <limits>
#include <zlib.h>

namespace tavrel {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isDelimiter(char c)
{
    return isSpace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

qsizetype skipSpaces(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

// The whole number at `at` (after spaces), `at` moved past it; -1 when there is none or it is too long.
qint64 readNumber(QByteArrayView text, qsizetype& at)
{
    at = skipSpaces(text, at);
    qint64 value = 0;
    int digits = 0;
    while (at < text.size() && isDigit(text[at]) && digits < 10) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0 || (at < text.size() && !isDelimiter(text[at])))
        return -1;
    return value;
}

// The object number of the reference "N G R" at `at`, or -1.
qint64 readReference(QByteArrayView text, qsizetype at)
{
    const qint64 number = readNumber(text, at);
    if (number < 0 || readNumber(text, at) < 0)
        return -1;
    at = skipSpaces(text, at);
    if (at >= text.size() || text[at] != 'R' || (at + 1 < text.size() && !isDelimiter(text[at + 1])))
        return -1;
    return number;
}

// Where the values of the key begin in the dictionary, one after the other; empty when it has none.
QList<qsizetype> valuesOf(QByteArrayView dictionary, QByteArrayView key)
{
    QList<qsizetype> values;
    for (qsizetype at = dictionary.indexOf(key); at >= 0; at = dictionary.indexOf(key, at + 1)) {
        const qsizetype end = at + key.size();
        if (end >= dictionary.size() || isDelimiter(dictionary[end]))
            values.append(end);
    }
    return values;
}

qint64 referenceOf(QByteArrayView dictionary, QByteArrayView key)
{
    for (const qsizetype at : valuesOf(dictionary, key)) {
        const qint64 number = readReference(dictionary, at);
        if (number >= 0)
            return number;
    }
    return -1;
}

// A direct whole number, not the start of a reference; -1 otherwise.
qint64 numberOf(QByteArrayView dictionary, QByteArrayView key)
{
    for (qsizetype at : valuesOf(dictionary, key)) {
        if (readReference(dictionary, at) >= 0)
            continue;
        const qint64 number = readNumber(dictionary, at);
        if (number >= 0)
            return number;
    }
    return -1;
}

// The object numbers referred to in the array that starts at `at` (its "[").
QList<qint64> referencesIn(QByteArrayView text, qsizetype at)
{
    QList<qint64> numbers;
    qint64 first = -1;
    qint64 second = -1;
    ++at;
    while (at < text.size() && text[at] != ']') {
        const char c = text[at];
        if (isSpace(c)) {
            ++at;
        } else if (isDigit(c)) {
            const qint64 number = readNumber(text, at);
            if (number < 0)
                while (at < text.size() && !isDelimiter(text[at]))
                    ++at;
            first = second;
            second = number;
        } else {
            if (c == 'R' && (at + 1 >= text.size() || isDelimiter(text[at + 1])) && first >= 0 && second >= 0)
                numbers.append(first);
            first = second = -1;
            ++at;
        }
    }
    return numbers;
}

// The dictionary of an object: what comes before its stream, if it has one.
QByteArrayView dictionaryOf(QByteArrayView body)
{
    const qsizetype stream = body.indexOf("stream");
    return stream < 0 ? body : body.first(stream);
}

class Objects
{
public:
    explicit Objects(QByteArrayView bytes) { scan(bytes); }

    // The body of the object (what lies between "obj" and "endobj"); empty when it was not found.
    QByteArrayView body(qint64 number) const { return m_bodies.value(number); }
    bool has(qint64 number) const { return m_bodies.contains(number); }

    qint64 catalog() const
    {
        for (auto it = m_bodies.cbegin(); it != m_bodies.cend(); ++it) {
            const QByteArrayView dictionary = dictionaryOf(it.value());
            for (qsizetype at : valuesOf(dictionary, "/Type")) {
                at = skipSpaces(dictionary, at);
                if (dictionary.sliced(at).startsWith("/Catalog"))
                    return it.key();
            }
        }
        return -1;
    }

private:
    void scan(QByteArrayView bytes)
    {
        struct Header
        {
            qint64 number;
            qsizetype start; // of the number
            qsizetype after; // the keyword
        };
        QList<Header> headers;
        for (qsizetype at = bytes.indexOf("obj"); at >= 0; at = bytes.indexOf("obj", at + 1)) {
            qsizetype start = at;
            const qint64 number = headerAt(bytes, at, start);
            if (number >= 0)
                headers.append({number, start, at + 3});
        }
        // An object ends at its "endobj", or where the next begins when that is missing.
        qsizetype end = -2; // the next "endobj"; -1 once there is none left
        for (qsizetype index = 0; index < headers.size(); ++index) {
            const qsizetype after = headers[index].after;
            const qsizetype limit = index + 1 < headers.size() ? headers[index + 1].start : bytes.size();
            if (end != -1 && end < after)
                end = bytes.indexOf("endobj", after);
            const QByteArrayView body = bytes.sliced(after, (end >= 0 && end < limit ? end : limit) - after);
            readObjectStream(body);
            m_bodies.insert(headers[index].number, body);
        }
    }

    // The object number when "obj" at `at` ends a header "N G obj", `start` moved to N; -1 otherwise.
    static qint64 headerAt(QByteArrayView bytes, qsizetype at, qsizetype& start)
    {
        const qsizetype after = at + 3;
        if (at == 0 || !isSpace(bytes[at - 1]) || (after < bytes.size() && !isDelimiter(bytes[after])))
            return -1;
        while (start > 0 && isSpace(bytes[start - 1]))
            --start;
        qsizetype digits = start;
        while (digits > 0 && isDigit(bytes[digits - 1]) && start - digits < 6)
            --digits;
        if (digits == start || digits == 0 || !isSpace(bytes[digits - 1]))
            return -1;
        start = digits;
        while (start > 0 && isSpace(bytes[start - 1]))
            --start;
        qsizetype numberStart = start;
        while (numberStart > 0 && isDigit(bytes[numberStart - 1]) && start - numberStart < 10)
            --numberStart;
        if (numberStart == start || (numberStart > 0 && !isDelimiter(bytes[numberStart - 1])))
            return -1;
        start = numberStart;
        qsizetype cursor = numberStart;
        return readNumber(bytes, cursor);
    }

    // The objects packed in a compressed object stream, read as if they stood in the file where it does.
    void readObjectStream(QByteArrayView body)
    {
        const QByteArrayView dictionary = dictionaryOf(body);
        bool objectStream = false;
        for (qsizetype at : valuesOf(dictionary, "/Type"))
            objectStream =
                objectStream || dictionary.sliced(skipSpaces(dictionary, at)).startsWith("/ObjStm");
        const qint64 count = numberOf(dictionary, "/N");
        const qint64 first = numberOf(dictionary, "/First");
        if (!objectStream || count < 0 || first < 0 || !valuesOf(dictionary, "/DecodeParms").isEmpty() ||
            !valuesOf(dictionary, "/DP").isEmpty())
            return;
        const QList<qsizetype> filters = valuesOf(dictionary, "/Filter");
        if (filters.size() > 1)
            return;
        if (filters.size() == 1) {
            qsizetype at = skipSpaces(dictionary, filters.first());
            if (at < dictionary.size() && dictionary[at] == '[')
                at = skipSpaces(dictionary, at + 1);
            const QByteArrayView flate("/FlateDecode");
            if (!dictionary.sliced(at).startsWith(flate))
                return;
            at = skipSpaces(dictionary, at + flate.size());
            if (at < dictionary.size() && dictionary[at] != '>' && dictionary[at] != ']' &&
                dictionary[at] != '/')
                return;
        }
        qsizetype start = dictionary.size() + 6;
        if (start < body.size() && body[start] == '\r')
            ++start;
        if (start < body.size() && body[start] == '\n')
            ++start;
        if (start > body.size())
            return;
        QByteArrayView data = body.sliced(start);
        const qint64 length = numberOf(dictionary, "/Length");
        const qsizetype endStream = data.indexOf("endstream");
        if (length >= 0 && length <= data.size())
            data = data.first(length);
        else if (endStream >= 0)
            data = data.first(endStream);
        QByteArray plain;
        if (filters.isEmpty())
            plain = data.toByteArray();
        else if (!inflate(data, plain))
            return;
        m_inflated.append(plain);
        const QByteArrayView text(m_inflated.constLast());
        if (first > text.size())
            return;
        const QByteArrayView header = text.first(first);
        QList<QPair<qint64, qint64>> entries; // object number, offset past /First
        qsizetype at = 0;
        while (entries.size() < count) {
            const qint64 number = readNumber(header, at);
            const qint64 offset = readNumber(header, at);
            if (number < 0 || offset < 0 || first + offset > text.size())
                break;
            entries.append({number, offset});
        }
        for (qsizetype index = 0; index < entries.size(); ++index) {
            const qint64 from = first + entries[index].second;
            qint64 to = index + 1 < entries.size() ? first + entries[index + 1].second : text.size();
            if (to < from)
                to = text.size();
            m_bodies.insert(entries[index].first, text.sliced(from, to - from));
        }
    }

    // Inflates within what is left of the cap; what came out before a fault in the data is kept.
    bool inflate(QByteArrayView data, QByteArray& plain)
    {
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK)
            return false;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = uInt(qMin<qsizetype>(data.size(), std::numeric_limits<uInt>::max()));
        char chunk[16384];
        int status = Z_OK;
        while (status == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof chunk;
            status = ::inflate(&stream, Z_NO_FLUSH);
            const qsizetype made = qsizetype(sizeof chunk - stream.avail_out);
            if (m_inflatedBytes + made > PdfPageTree::kMaximumInflatedBytes) {
                inflateEnd(&stream);
                return false;
            }
            m_inflatedBytes += made;
            plain.append(chunk, made);
            if (made == 0 && status == Z_OK)
                break;
        }
        inflateEnd(&stream);
        return !plain.isEmpty();
    }

    QHash<qint64, QByteArrayView> m_bodies;
    QList<QByteArray> m_inflated; // the views above point into these
    qint64 m_inflatedBytes = 0;
};

// The kids of the page tree node, whose /Kids may be an array or refer to one.
QList<qint64> kidsOf(const Objects& objects, QByteArrayView body)
{
    const QByteArrayView dictionary = dictionaryOf(body);
    for (const qsizetype value : valuesOf(dictionary, "/Kids")) {
        const qsizetype at = skipSpaces(dictionary, value);
        if (at < dictionary.size() && dictionary[at] == '[')
            return referencesIn(dictionary, at);
        const qint64 array = readReference(dictionary, at);
        if (array >= 0) {
            const QByteArrayView text = objects.body(array);
            const qsizetype start = skipSpaces(text, 0);
            if (start < text.size() && text[start] == '[')
                return referencesIn(text, start);
        }
    }
    return {};
}

// The catalog named by the last trailer (the newest update), or any catalog when no trailer names one.
qint64 catalogOf(QByteArrayView bytes, const Objects& objects)
{
    for (qsizetype at = bytes.lastIndexOf("/Root"); at >= 0;
         at = at > 0 ? bytes.lastIndexOf("/Root", at - 1) : -1) {
        const qint64 number = readReference(bytes, at + 5);
        if (number >= 0 && objects.has(number))
            return number;
    }
    return objects.catalog();
}

} // namespace

PdfPageTree::Verdict PdfPageTree::check(QByteArrayView bytes)
{
    if (bytes.size() > kMaximumFileBytes || !valuesOf(bytes, "/Encrypt").isEmpty())
        return Verdict::Unknown;
    const Objects objects(bytes);
    const qint64 catalog = catalogOf(bytes, objects);
    const qint64 root = catalog < 0 ? -1 : referenceOf(dictionaryOf(objects.body(catalog)), "/Pages");
    if (root < 0)
        return Verdict::Unknown;
    struct Step
    {
        qint64 node;
        int depth;
    };
    QList<Step> steps = {{root, 1}};
    QSet<qint64> seen;
    bool complete = true;
    while (!steps.isEmpty()) {
        const Step step = steps.takeLast();
        if (seen.contains(step.node) || step.depth > kMaximumDepth || seen.size() >= kMaximumNodes)
            return Verdict::Unsafe;
        seen.insert(step.node);
        if (!objects.has(step.node)) {
            complete = false;
            continue;
        }
        for (const qint64 kid : kidsOf(objects, objects.body(step.node)))
            steps.append({kid, step.depth + 1});
    }
    return complete ? Verdict::Walkable : Verdict::Unknown;
}

bool PdfPageTree::mayOpen(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumFileBytes)
        return true;
    // Mapped rather than read: the reader reads the file whole anyway, and this walk only looks.
    if (const uchar* mapped = file.map(0, file.size()))
        return check(QByteArrayView(mapped, file.size())) != Verdict::Unsafe;
    return check(file.readAll()) != Verdict::Unsafe;
}

} // namespace tavrel
