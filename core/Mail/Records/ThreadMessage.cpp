/*
 * Reads and writes the message summaries of a thread as JSON and CBOR, and folds partial updates
 * into them. One template, readFields, sets the fields and their defaults from any of three
 * sources with the same accessors: a JSON object, a parsed CBOR map or a CBOR stream. The stream
 * source is the strictest and gives up on content it does not expect, while the parsed map turns
 * to the JSON form for what it cannot take directly. A new key has to reach the key and kind
 * tables, readFields, json() and writeCbor() together, or the forms stop agreeing.
 */
#include "Mail/Records/ThreadMessage.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/CborWriter.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QJsonArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace orvanta {

namespace {

// T needs a constructor from a JSON object. One value is made per object, so the result has the
// length and order of the input.
template<class T> QList<T> readAll(const QList<QJsonObject> &objects)
{
    QList<T> values;
    values.reserve(objects.size());
    for (const QJsonObject &object : objects)
        values.append(T(object));
    return values;
}

template<class T> QJsonArray writeAll(const QList<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(value.json());
    return array;
}

// The keys of a summary as a JSON object holds them.
class JsonFields {
public:
    // Only a reference is kept, so the object has to outlive this reader. The JSON constructor of
    // ThreadMessage makes one for the length of a single readFields call.
    explicit JsonFields(const QJsonObject &json)
        : m_json(json)
    {
    }
    std::optional<QString> string(QStringView key) const { return jsonString(m_json, key); }
    std::optional<bool> boolean(QStringView key) const { return jsonBool(m_json, key); }
    std::optional<qint64> integer(QStringView key) const { return jsonInteger(m_json, key); }
    std::optional<QDateTime> date(QStringView key) const { return jsonDate(m_json, key); }
    std::optional<QStringList> strings(QStringView key) const { return jsonStringArray(m_json, key); }
    std::optional<QList<QJsonObject>> objects(QStringView key) const { return jsonObjectArray(m_json, key); }

private:
    const QJsonObject &m_json;
};

// The keys of a summary in its CBOR form, read as its JSON form would read
// them. Strings, integers, Booleans, null, arrays and maps turn into JSON
// one for one and are read as they are; any other value (a double, a tag, a
// byte string) goes through its JSON form. A map that JSON would read
// otherwise (a key that is no string, or one of ours twice, where JSON keeps
// the last) is not plain and is read as JSON whole.
// The keys read from a record are given (at most maxKeys), so that the
// summary's files and IMAP locations read the same way.
class CborFields {
public:
    // The size of messageKeys, the longest table; attachments fill 7 of the slots and IMAP
    // locations 3. A longer table fails the static_assert until this is raised.
    static constexpr std::size_t maxKeys = 19;

    // Sorts the map's values into the slots of their keys. The loop stops at the first thing that
    // makes the map not plain and leaves the slots half filled, so isPlain() has to be asked
    // before any field is read. Only a pointer to the keys is kept: the table has to outlive this
    // object.
    template<std::size_t N>
    CborFields(const QCborMap &map, const std::array<QStringView, N> &keys)
        : m_keys(keys.data())
        , m_keyCount(N)
    {
        static_assert(N <= maxKeys);
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            const QCborValue key = it.key();
            if (!key.isString()) {
                m_plain = false;
                return;
            }
            // Keys outside the table are passed over without a duplicate check. Among them are
            // "accountId", "threadId" and "threadApiId", which writeCbor() writes but the caller
            // supplies when reading.
            const qsizetype slot = slotOf(key.toString());
            if (slot < 0)
                continue;
            // A filled slot means the key came before. A map with "read" as true and then false is
            // given up here, and the JSON form settles which one counts.
            if (m_values[slot]) {
                m_plain = false;
                return;
            }
            m_values[slot] = it.value();
        }
    }

    bool isPlain() const { return m_plain; }

    std::optional<QString> string(QStringView key) const
    {
        const QCborValue *value = find(key);
        if (!value)
            return std::nullopt;
        // A direct value of the wrong kind is a final no: an integer under "subject" gives nothing
        // without a JSON detour. A byte string is not direct; its JSON form is a text, so it can
        // still be read as one.
        if (value->isString())
            return value->toString();
        return isDirect(*value) ? std::nullopt : jsonString(asJson(key, *value), key);
    }
    std::optional<bool> boolean(QStringView key) const
    {
        const QCborValue *value = find(key);
        if (!value)
            return std::nullopt;
        if (value->isBool())
            return value->toBool();
        return isDirect(*value) ? std::nullopt : jsonBool(asJson(key, *value), key);
    }
    std::optional<qint64> integer(QStringView key) const
    {
        const QCborValue *value = find(key);
        if (!value)
            return std::nullopt;
        // An integer is taken at its full 64 bits. A double goes to jsonInteger, which decides
        // whether it counts as an integer.
        if (value->isInteger())
            return value->toInteger();
        return isDirect(*value) ? std::nullopt : jsonInteger(asJson(key, *value), key);
    }
    std::optional<QDateTime> date(QStringView key) const
    {
        // Goes through string(), so a date takes the same JSON detour as any text. A text that
        // holds no date reads like an absent key, and readFields then puts in its default.
        const std::optional<QString> text = string(key);
        if (!text)
            return std::nullopt;
        return dateFromISO8601String(*text);
    }
    std::optional<QStringList> strings(QStringView key) const
    {
        const QCborValue *value = find(key);
        if (!value)
            return std::nullopt;
        if (!value->isArray())
            return isDirect(*value) ? std::nullopt : jsonStringArray(asJson(key, *value), key);
        const QCborArray array = value->toArray();
        QStringList result;
        result.reserve(array.size());
        // Elements are checked one by one because an array counts as direct whatever it holds. The
        // first element that is not direct sends the whole array through JSON and drops what was
        // gathered; a direct one that is no string, such as 7 among addresses, refuses the list.
        for (const QCborValue &element : array) {
            if (!isDirect(element))
                return jsonStringArray(asJson(key, *value), key);
            if (!element.isString())
                return std::nullopt;
            result.append(element.toString());
        }
        return result;
    }
    // The array's records, each read by read(fields) from its own map when
    // that is plain, else built from its JSON form, as JSON reads them.
    template<class T, std::size_t N, class Read>
    std::optional<QList<T>> records(QStringView key, const std::array<QStringView, N> &keys, Read read) const
    {
        // An absent key and an array that is refused both give nothing, which the callers tell
        // apart from an empty array: that one gives an empty list.
        const QCborValue *value = find(key);
        if (!value)
            return std::nullopt;
        const auto fromJson = [](const std::optional<QList<QJsonObject>> &objects) -> std::optional<QList<T>> {
            if (!objects)
                return std::nullopt;
            QList<T> values;
            values.reserve(objects->size());
            for (const QJsonObject &object : *objects)
                values.append(T(object));
            return values;
        };
        if (!value->isArray())
            return isDirect(*value) ? std::nullopt : fromJson(jsonObjectArray(asJson(key, *value), key));
        const QCborArray array = value->toArray();
        // All elements are looked at before any record is built, so either the whole array is read
        // here or none of it is.
        for (const QCborValue &element : array) {
            if (!isDirect(element))
                return fromJson(jsonObjectArray(asJson(key, *value), key));
            if (!element.isMap())
                return std::nullopt;
        }
        QList<T> result;
        result.reserve(array.size());
        // The choice is made for each record: one attachment with a repeated key is built from
        // JSON while its neighbours are still read directly.
        for (const QCborValue &element : array) {
            const QCborMap map = element.toMap();
            const CborFields fields(map, keys);
            result.append(fields.isPlain() ? read(fields) : T(map.toJsonObject()));
        }
        return result;
    }

private:
    // A linear search is enough for tables of at most 19 keys. The slot is the key's position in
    // the table: "tracks" in messageKeys gives 4, an unknown key -1.
    qsizetype slotOf(QStringView key) const
    {
        for (std::size_t slot = 0; slot < m_keyCount; ++slot) {
            if (m_keys[slot] == key)
                return qsizetype(slot);
        }
        return -1;
    }

    // The key has to be one of the table given to the constructor; the assertion states this. The
    // pointer leads into m_values and is good as long as this object.
    const QCborValue *find(QStringView key) const
    {
        const qsizetype slot = slotOf(key);
        Q_ASSERT(slot >= 0);
        return m_values[std::size_t(slot)] ? &*m_values[std::size_t(slot)] : nullptr;
    }

    // A value whose JSON form is the same kind holding the same content.
    static bool isDirect(const QCborValue &value)
    {
        // Arrays and maps are direct as containers only. Their elements may still be doubles or
        // tags, which is why strings() and records() test each element again.
        switch (value.type()) {
        case QCborValue::String:
        case QCborValue::Integer:
        case QCborValue::False:
        case QCborValue::True:
        case QCborValue::Null:
        case QCborValue::Undefined:
        case QCborValue::Array:
        case QCborValue::Map:
            return true;
        default:
            return false;
        }
    }

    // Wraps the value in an object of one key, so that the JSON helpers apply their own rules and
    // the two forms cannot drift apart.
    static QJsonObject asJson(QStringView key, const QCborValue &value)
    {
        return QJsonObject { { key.toString(), value.toJsonValue() } };
    }

    const QStringView *m_keys;
    std::size_t m_keyCount;
    // Holds copies of the values, so the map itself may go once the constructor is done.
    std::array<std::optional<QCborValue>, maxKeys> m_values;
    bool m_plain = true;
};

// The position of a key is its slot, and messageKinds gives the kind for the same slot. Reordering
// or inserting here without doing the same there makes the stream reader expect the wrong kinds.
constexpr std::array<QStringView, 19> messageKeys { u"id", u"sent", u"read", u"internal", u"tracks", u"tracked",
    u"snippet", u"from", u"replyTo", u"to", u"cc", u"bcc", u"attachments", u"subject", u"optimistic", u"starred",
    u"imap", u"rfcId", u"status" };
constexpr std::array<QStringView, 7> attachmentKeys { u"id", u"filename", u"mime", u"length", u"encoding", u"contentId",
    u"updated" };
constexpr std::array<QStringView, 3> imapKeys { u"folder", u"uid", u"uidValidity" };

// As ThreadMessageAttachment(json) reads its object.
template<class Fields> ThreadMessageAttachment attachmentFrom(const Fields &fields)
{
    // Each missing field takes its own default: empty texts, a length of 0 and the current time.
    // Only contentId stays absent, so that none and empty remain different.
    ThreadMessageAttachment attachment;
    attachment.id = fields.string(u"id").value_or(QString());
    attachment.filename = fields.string(u"filename").value_or(QString());
    attachment.mime = fields.string(u"mime").value_or(QString());
    attachment.length = fields.integer(u"length").value_or(0);
    attachment.encoding = fields.string(u"encoding").value_or(QString());
    attachment.contentId = fields.string(u"contentId");
    attachment.updatedDate = fields.date(u"updated").value_or(TimeSource::instance().currentDateTime());
    return attachment;
}

// Out of range means absent: -1 and 4294967296 both give nothing, where a bare cast would turn
// them into 4294967295 and 0.
std::optional<quint32> uint32Of(const std::optional<qint64> &value)
{
    if (!value || *value < 0 || *value > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return static_cast<quint32>(*value);
}

// As ThreadIMAP(json) reads its object.
template<class Fields> ThreadIMAP imapFrom(const Fields &fields)
{
    ThreadIMAP imap;
    imap.folder = fields.string(u"folder");
    imap.uid = uint32Of(fields.integer(u"uid"));
    imap.uidValidity = uint32Of(fields.integer(u"uidValidity"));
    return imap;
}

// Reading CBOR as it streams: each reader takes the value the reader is at
// and moves past it, false when the value is of another kind or damaged.

// A string's bytes, most of them short: in place up to 256, on the heap
// beyond. QVarLengthArray's resize reallocates on every call, and every
// recipient of every stored message is read through this.
class Utf8Bytes {
public:
    Utf8Bytes() = default;
    // A copy's m_data would still point at the first object's bytes, in place or on the heap, so
    // copying is ruled out.
    Utf8Bytes(const Utf8Bytes &) = delete;
    Utf8Bytes &operator=(const Utf8Bytes &) = delete;

    // Keeps the capacity, so one buffer used for key after key allocates only when a longer one
    // comes.
    void clear() { m_size = 0; }
    // Room for count more bytes at the end, returned for writing; null for
    // a length no buffer could hold.
    char *extend(qsizetype count)
    {
        // The limit of a quarter of the range also keeps the sums and the doubling below from
        // overflowing.
        if (count > std::numeric_limits<qsizetype>::max() / 4 - m_size)
            return nullptr;
        if (count > m_capacity - m_size) {
            // Grows to at least twice the old capacity: 200 bytes held and 100 more wanted give
            // 512, not 300, so a string in many chunks is not copied for every chunk.
            const qsizetype capacity = std::max(m_size + count, 2 * m_capacity);
            auto grown = std::make_unique_for_overwrite<char[]>(std::size_t(capacity));
            // The old bytes are copied before m_heap is replaced, since m_data may point into the
            // block that the assignment frees.
            std::memcpy(grown.get(), m_data, std::size_t(m_size));
            m_heap = std::move(grown);
            m_data = m_heap.get();
            m_capacity = capacity;
        }
        char *at = m_data + m_size;
        m_size += count;
        return at;
    }
    // Gives back room that extend() handed out and that was not written; count must not exceed the
    // size.
    void shrink(qsizetype count) { m_size -= count; }

    const char *data() const { return m_data; }
    qsizetype size() const { return m_size; }
    const char *begin() const { return m_data; }
    const char *end() const { return m_data + m_size; }

private:
    // Left uninitialized on purpose of speed alone: only the first m_size bytes are ever read, and
    // those have been written.
    std::array<char, 256> m_inline;
    std::unique_ptr<char[]> m_heap;
    char *m_data = m_inline.data();
    qsizetype m_size = 0;
    qsizetype m_capacity = qsizetype(m_inline.size());
};

// A text string's bytes as they stand, every chunk.
bool readUtf8(QCborStreamReader &reader, Utf8Bytes *bytes)
{
    if (!reader.isString())
        return false;
    bytes->clear();
    for (;;) {
        // The size is -1 when no chunk can be told, which counts as 0 here. The read that follows
        // then reports either the end of the string or an error.
        const qsizetype size = std::max<qsizetype>(reader.currentStringChunkSize(), 0);
        char *at = bytes->extend(size);
        if (!at)
            return false;
        const auto chunk = reader.readStringChunk(at, size);
        // The end is a result of its own, after the last chunk, and carries no data, so the room
        // just added is taken back. Reading up to it is also what moves the reader past the
        // string.
        if (chunk.status == QCborStreamReader::EndOfString) {
            bytes->shrink(size);
            return true;
        }
        // A chunk shorter than announced is refused too; otherwise unwritten bytes of the buffer
        // would count as text.
        if (chunk.status != QCborStreamReader::Ok || chunk.data != size)
            return false;
    }
}

bool isAscii(const Utf8Bytes &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// Refuses what is no valid UTF-8 (the parsed value refuses it too): only
// valid UTF-8 comes back byte for byte from its text.
bool readText(QCborStreamReader &reader, QString *out)
{
    Utf8Bytes bytes;
    if (!readUtf8(reader, &bytes))
        return false;
    // For bytes below 0x80 Latin-1 and UTF-8 agree, so the common case skips both the decoding and
    // the check below.
    if (isAscii(bytes)) {
        *out = QString::fromLatin1(bytes.data(), bytes.size());
        return true;
    }
    // Decoding puts replacement characters where bytes are invalid and reports nothing. Encoding
    // the text again shows it: a lone byte 0xFF comes back as three bytes, the sizes differ and
    // the text is refused.
    QString text = QString::fromUtf8(bytes.data(), bytes.size());
    const QByteArray back = text.toUtf8();
    if (back.size() != bytes.size() || std::memcmp(back.constData(), bytes.data(), std::size_t(bytes.size())) != 0)
        return false;
    *out = std::move(text);
    return true;
}

// A map key: ours are ASCII; any other refuses the map, which its parsed
// value then reads.
bool readKey(QCborStreamReader &reader, Utf8Bytes *key)
{
    // The ASCII check also lets the caller view the bytes as Latin-1 when it looks up the slot.
    return readUtf8(reader, key) && isAscii(*key);
}

// Only integers that QCborValue keeps as integers (it turns the others into
// doubles).
bool readInteger(QCborStreamReader &reader, qint64 *out)
{
    if (reader.isUnsignedInteger()) {
        const quint64 value = reader.toUnsignedInteger();
        // The cast would make values above 9223372036854775807 negative, so they are refused.
        if (value > quint64(std::numeric_limits<qint64>::max()))
            return false;
        *out = qint64(value);
    } else if (reader.isNegativeInteger()) {
        // The magnitude of the negative value.
        const quint64 magnitude = quint64(reader.toNegativeInteger());
        // A magnitude of 0 stands for 2 to the power of 64, which wrapped around. With the upper
        // limit the lowest value accepted is -9223372036854775807, and the negation cannot
        // overflow.
        if (magnitude == 0 || magnitude > quint64(std::numeric_limits<qint64>::max()))
            return false;
        *out = -qint64(magnitude);
    } else {
        return false;
    }
    // Fixed-size values need this explicit step, while reading a string to its end moves the
    // reader by itself. Without it the next key would be read from the same value.
    return reader.next();
}

bool readBoolean(QCborStreamReader &reader, bool *out)
{
    if (!reader.isBool())
        return false;
    *out = reader.toBool();
    return reader.next();
}

bool readTexts(QCborStreamReader &reader, QStringList *out)
{
    // The list is gathered apart and handed out only once all elements are read. A single element
    // that is no valid text refuses the whole array.
    if (!reader.isArray() || !reader.enterContainer())
        return false;
    QStringList texts;
    while (reader.hasNext()) {
        QString text;
        if (!readText(reader, &text))
            return false;
        texts.append(std::move(text));
    }
    *out = std::move(texts);
    return reader.leaveContainer();
}

// What the stream reader expects under a key. There is no kind for null: an optional field is left
// out when absent, so a null under a known key refuses the map.
enum class Kind { text, boolean, integer, texts, attachments, imap };

// The fields of one streamed map of known keys, each read only when it holds
// the kind its key is written with; any other content refuses the map.
template<std::size_t N> class StreamFields {
public:
    // Both tables are kept by reference and have to outlive the object; the constants of this file
    // do.
    StreamFields(const std::array<QStringView, N> &keys, const std::array<Kind, N> &kinds)
        : m_keys(keys)
        , m_kinds(kinds)
    {
    }

    // Reads one map from its start to just past its end. After false the reader stands somewhere
    // inside and the fields are partial, so the caller has to drop both. One object reads one map,
    // since m_seen is not reset.
    bool read(QCborStreamReader &reader)
    {
        if (!reader.isMap() || !reader.enterContainer())
            return false;
        Utf8Bytes key;
        while (reader.hasNext()) {
            if (!readKey(reader, &key))
                return false;
            const qsizetype slot = slotOf(QLatin1StringView(key.data(), key.size()));
            // next() passes over a whole value, nested arrays and maps included, so an unknown key
            // cannot throw the pairs out of step.
            if (slot < 0) {
                // Keys of ours alone are read (the account and thread ids
                // come from the thread).
                if (!reader.next())
                    return false;
                continue;
            }
            // A repeated key is refused rather than settled here, as for a parsed map. Keys
            // outside the table may repeat.
            if (m_seen[std::size_t(slot)])
                return false;
            m_seen[std::size_t(slot)] = true;
            if (!readValue(reader, std::size_t(slot)))
                return false;
        }
        return reader.leaveContainer();
    }

    // An accessor looks only in the array of its own kind. Asking for a key by another kind than
    // its table gives finds nothing, as readValue filled a different array.
    std::optional<QString> string(QStringView key) const { return m_texts[at(key)]; }
    std::optional<bool> boolean(QStringView key) const { return m_booleans[at(key)]; }
    std::optional<qint64> integer(QStringView key) const { return m_integers[at(key)]; }
    std::optional<QDateTime> date(QStringView key) const
    {
        // The text is kept as read and turned into a date only here. A text that is no date
        // therefore leaves the map readable and the field at its default.
        const std::optional<QString> &text = m_texts[at(key)];
        if (!text)
            return std::nullopt;
        return dateFromISO8601String(*text);
    }
    std::optional<QStringList> strings(QStringView key) const { return m_lists[at(key)]; }
    std::optional<QList<ThreadMessageAttachment>> attachments;
    std::optional<QList<ThreadIMAP>> imap;

private:
    template<class T, std::size_t M>
    static bool readRecords(QCborStreamReader &reader, const std::array<QStringView, M> &keys,
        const std::array<Kind, M> &kinds, T (*make)(const StreamFields<M> &), std::optional<QList<T>> *out)
    {
        // A fresh StreamFields for every element keeps fields from leaking from one record into
        // the next. One refused record refuses the list, and with it the message and the whole
        // stored array.
        if (!reader.isArray() || !reader.enterContainer())
            return false;
        QList<T> records;
        while (reader.hasNext()) {
            StreamFields<M> fields(keys, kinds);
            if (!fields.read(reader))
                return false;
            records.append(make(fields));
        }
        *out = std::move(records);
        return reader.leaveContainer();
    }

    bool readValue(QCborStreamReader &reader, std::size_t slot);

    // Takes Latin-1 keys from the stream and UTF-16 keys from the accessors, so that looking up a
    // streamed key needs no conversion to QString.
    template<class Key> qsizetype slotOf(Key key) const
    {
        for (std::size_t slot = 0; slot < N; ++slot) {
            if (QStringView(m_keys[slot]) == key)
                return qsizetype(slot);
        }
        return -1;
    }
    // For keys known to be in the table; a key from the stream goes through slotOf(), which can
    // say no.
    std::size_t at(QStringView key) const
    {
        const qsizetype slot = slotOf(key);
        Q_ASSERT(slot >= 0);
        return std::size_t(slot);
    }

    const std::array<QStringView, N> &m_keys;
    const std::array<Kind, N> &m_kinds;
    // Kept apart from the values because attachments and imap have no slot arrays of their own to
    // show that they were read.
    std::array<bool, N> m_seen {};
    std::array<std::optional<QString>, N> m_texts;
    std::array<std::optional<bool>, N> m_booleans;
    std::array<std::optional<qint64>, N> m_integers;
    std::array<std::optional<QStringList>, N> m_lists;
};

// Runs parallel to messageKeys: slot 3, "internal", is text because dates are stored as strings,
// and slot 4, "tracks", is an integer.
constexpr std::array<Kind, 19> messageKinds { Kind::text, Kind::boolean, Kind::boolean, Kind::text, Kind::integer,
    Kind::boolean, Kind::text, Kind::text, Kind::text, Kind::texts, Kind::texts, Kind::texts, Kind::attachments,
    Kind::text, Kind::boolean, Kind::boolean, Kind::imap, Kind::text, Kind::text };
constexpr std::array<Kind, 7> attachmentKinds { Kind::text, Kind::text, Kind::text, Kind::integer, Kind::text,
    Kind::text, Kind::text };
constexpr std::array<Kind, 3> imapKinds { Kind::text, Kind::integer, Kind::integer };

// Defined after the class because it needs the attachment and IMAP tables above. The kind of the
// slot picks both the reader and the array the value goes to.
template<std::size_t N> bool StreamFields<N>::readValue(QCborStreamReader &reader, std::size_t slot)
{
    switch (m_kinds[slot]) {
    case Kind::text: {
        QString text;
        if (!readText(reader, &text))
            return false;
        m_texts[slot] = std::move(text);
        return true;
    }
    case Kind::boolean: {
        bool value = false;
        if (!readBoolean(reader, &value))
            return false;
        m_booleans[slot] = value;
        return true;
    }
    case Kind::integer: {
        qint64 value = 0;
        if (!readInteger(reader, &value))
            return false;
        m_integers[slot] = value;
        return true;
    }
    case Kind::texts: {
        QStringList texts;
        if (!readTexts(reader, &texts))
            return false;
        m_lists[slot] = std::move(texts);
        return true;
    }
    case Kind::attachments:
        // The nested records are read by the same class with a smaller table. Those tables hold
        // neither attachments nor imap, so the nesting ends after one level.
        return readRecords<ThreadMessageAttachment>(
            reader, attachmentKeys, attachmentKinds, attachmentFrom<StreamFields<7>>, &attachments);
    case Kind::imap:
        return readRecords<ThreadIMAP>(reader, imapKeys, imapKinds, imapFrom<StreamFields<3>>, &imap);
    }
    return false;
}

// Chooses at compile time how a source hands over its attachments: already built from the stream,
// built from parsed CBOR maps, or built from JSON objects. Nothing means the key was absent or
// unreadable. The 19 has to follow the size of messageKeys.
template<class Fields> std::optional<QList<ThreadMessageAttachment>> attachmentsOf(const Fields &fields)
{
    if constexpr (std::is_same_v<Fields, StreamFields<19>>) {
        return fields.attachments;
    } else if constexpr (std::is_same_v<Fields, CborFields>) {
        return fields.template records<ThreadMessageAttachment>(
            u"attachments", attachmentKeys, attachmentFrom<CborFields>);
    } else {
        const std::optional<QList<QJsonObject>> objects = fields.objects(u"attachments");
        return objects ? std::optional(readAll<ThreadMessageAttachment>(*objects)) : std::nullopt;
    }
}

// The same three ways for the IMAP locations; the two lists differ only in key, table and record
// type.
template<class Fields> std::optional<QList<ThreadIMAP>> imapOf(const Fields &fields)
{
    if constexpr (std::is_same_v<Fields, StreamFields<19>>) {
        return fields.imap;
    } else if constexpr (std::is_same_v<Fields, CborFields>) {
        return fields.template records<ThreadIMAP>(u"imap", imapKeys, imapFrom<CborFields>);
    } else {
        const std::optional<QList<QJsonObject>> objects = fields.objects(u"imap");
        return objects ? std::optional(readAll<ThreadIMAP>(*objects)) : std::nullopt;
    }
}

} // namespace

// Sets only what comes from the thread. The other fields keep their defaults until readFields
// runs, so the reading constructors and functions start here.
ThreadMessage::ThreadMessage(QString thisAccountId, QString thisThreadId, std::optional<QString> apiId)
    : threadApiId(std::move(apiId))
    , accountId(std::move(thisAccountId))
    , threadId(std::move(thisThreadId))
{
}

// The one place that says what a missing or unreadable key means, which keeps the three sources
// alike. It is meant for a new message: most fields are overwritten with a default when their key
// is missing, so a partial update has to go through patch() instead.
template<class Fields> void ThreadMessage::readFields(const Fields &fields)
{
    id = fields.string(u"id").value_or(QString());
    sent = fields.boolean(u"sent").value_or(false);
    read = fields.boolean(u"read").value_or(false);
    internalDate = fields.date(u"internal").value_or(TimeSource::instance().currentDateTime());
    tracks = fields.integer(u"tracks").value_or(0);
    tracked = fields.boolean(u"tracked").value_or(false);
    snippet = fields.string(u"snippet").value_or(QString());
    // The service's summaries carry the addresses of received mail.
    from = receivedAddressText(fields.string(u"from").value_or(QString()));
    // No default is put in, since an absent reply address differs from an empty one.
    if (const std::optional<QString> value = fields.string(u"replyTo"))
        replyTo = receivedAddressText(*value);
    to = receivedAddressTexts(fields.strings(u"to").value_or(QStringList()));
    cc = receivedAddressTexts(fields.strings(u"cc").value_or(QStringList()));
    bcc = receivedAddressTexts(fields.strings(u"bcc").value_or(QStringList()));
    // The local read hides the member of that name within this statement only; the member was set
    // above.
    if (std::optional<QList<ThreadMessageAttachment>> read = attachmentsOf(fields))
        attachments = std::move(*read);
    subject = fields.string(u"subject").value_or(QStringLiteral("(No Subject)"));
    optimistic = fields.boolean(u"optimistic").value_or(false);
    starred = fields.boolean(u"starred").value_or(false);
    if (std::optional<QList<ThreadIMAP>> read = imapOf(fields))
        imap = std::move(*read);
    rfcId = fields.string(u"rfcId");
    // An unknown text becomes meta, while an absent key leaves the status the member started with.
    if (const std::optional<QString> text = fields.string(u"status"))
        status = threadStatusFromRawValue(*text).value_or(ThreadStatus::meta);
}

ThreadMessage::ThreadMessage(
    const QJsonObject &json, QString thisAccountId, QString thisThreadId, std::optional<QString> apiId)
    : ThreadMessage(std::move(thisAccountId), std::move(thisThreadId), std::move(apiId))
{
    readFields(JsonFields(json));
}

ThreadMessage ThreadMessage::fromCbor(
    const QCborMap &map, QString thisAccountId, QString thisThreadId, std::optional<QString> apiId)
{
    // The map is examined once. If it is not plain, the whole summary is read from JSON, so that
    // no message mixes values settled by different rules. The ids are moved in one of the two
    // branches only.
    const CborFields fields(map, messageKeys);
    if (!fields.isPlain())
        return ThreadMessage(map.toJsonObject(), std::move(thisAccountId), std::move(thisThreadId), std::move(apiId));
    ThreadMessage message(std::move(thisAccountId), std::move(thisThreadId), std::move(apiId));
    message.readFields(fields);
    return message;
}

// Reads a stored array of summaries without building the parsed values first. It is all or
// nothing: one unexpected value in one message gives nothing for the whole list, and the caller
// has to read the bytes another way. An empty array is a success with an empty list.
std::optional<QList<ThreadMessage>> ThreadMessage::listFromCbor(
    const QByteArray &bytes, const QString &accountId, const QString &threadId)
{
    QCborStreamReader reader(bytes);
    if (!reader.isArray())
        return std::nullopt;
    QList<ThreadMessage> messages;
    // The length is a claim of the data, so no more than 1024 places are reserved up front; longer
    // lists still grow as messages arrive. It is asked before entering, as afterwards the reader
    // is at the first element.
    if (reader.isLengthKnown())
        messages.reserve(qsizetype(std::min<quint64>(reader.length(), 1024)));
    if (!reader.enterContainer())
        return std::nullopt;
    while (reader.hasNext()) {
        StreamFields<19> fields(messageKeys, messageKinds);
        // The fields are checked in full before a message is made from them, and readFields cannot
        // fail after that.
        if (!fields.read(reader))
            return std::nullopt;
        ThreadMessage message(accountId, threadId, std::nullopt);
        message.readFields(fields);
        messages.append(std::move(message));
    }
    // The array has to end properly and also fill the bytes: with one byte left over the offset is
    // short of the size and the list is refused.
    if (!reader.leaveContainer() || reader.lastError() != QCborError::NoError || reader.currentOffset() != bytes.size())
        return std::nullopt;
    return messages;
}

// Makes the summary of a message whose content is at hand, hence resolved. The caller says whether
// it is optimistic, which Thread::patch uses to keep a summary the service does not list yet. A
// missing preview becomes an empty snippet.
ThreadMessage::ThreadMessage(const Message &message, bool isOptimistic)
    : id(message.id)
    , sent(message.sent)
    , read(message.read)
    , internalDate(message.date)
    , tracks(message.tracks)
    , tracked(message.isTracked)
    , snippet(message.preview.value_or(QString()))
    , from(message.from)
    , replyTo(message.replyTo)
    , to(message.to)
    , cc(message.cc)
    , bcc(message.bcc)
    , subject(message.subject)
    , threadApiId(message.threadApiId)
    , status(ThreadStatus::resolved)
    , optimistic(isOptimistic)
    , starred(message.starred)
    , rfcId(message.smtpId)
    , accountId(message.accountId)
    , threadId(message.id)
{
    attachments.reserve(message.attachments.size());
    // Null pointers are skipped, so the summary may have fewer attachments than the message.
    for (const std::shared_ptr<Attachment> &attachment : message.attachments) {
        if (attachment)
            attachments.append(ThreadMessageAttachment(*attachment));
    }
}

// Returns a changed copy and leaves this summary alone. Only keys that are present with a readable
// value count; the rest keep what they had, so an object with just "read" changes one flag.
// "optimistic", "accountId" and "threadId" are not applied.
ThreadMessage ThreadMessage::patch(const QJsonObject &json) const
{
    ThreadMessage patched = *this;
    // An id may also come as a number: 42 becomes the text "42". The text is tried first.
    if (std::optional<QString> value = jsonString(json, u"id"))
        patched.id = *value;
    else if (const std::optional<qint64> number = jsonInteger(json, u"id"))
        patched.id = QString::number(*number);
    if (const std::optional<bool> value = jsonBool(json, u"sent"))
        patched.sent = *value;
    if (const std::optional<bool> value = jsonBool(json, u"read"))
        patched.read = *value;
    if (std::optional<QDateTime> value = jsonDate(json, u"internal"))
        patched.internalDate = *value;
    if (const std::optional<qint64> value = jsonInteger(json, u"tracks"))
        patched.tracks = *value;
    if (const std::optional<bool> value = jsonBool(json, u"tracked"))
        patched.tracked = *value;
    if (std::optional<QString> value = jsonString(json, u"snippet"))
        patched.snippet = *value;
    if (std::optional<QString> value = jsonString(json, u"from"))
        patched.from = receivedAddressText(*value);
    if (std::optional<QString> value = jsonString(json, u"replyTo"))
        patched.replyTo = receivedAddressText(*value);
    // A list replaces the old one as a whole and is not merged, so an empty array clears the
    // recipients.
    if (std::optional<QStringList> value = jsonStringArray(json, u"to"))
        patched.to = receivedAddressTexts(*value);
    if (std::optional<QStringList> value = jsonStringArray(json, u"cc"))
        patched.cc = receivedAddressTexts(*value);
    if (std::optional<QStringList> value = jsonStringArray(json, u"bcc"))
        patched.bcc = receivedAddressTexts(*value);
    if (std::optional<QString> value = jsonString(json, u"rfcId"))
        patched.rfcId = *value;
    if (const std::optional<QList<QJsonObject>> objects = jsonObjectArray(json, u"imap"))
        patched.imap = readAll<ThreadIMAP>(*objects);
    if (const std::optional<QList<QJsonObject>> objects = jsonObjectArray(json, u"attachments"))
        patched.attachments = readAll<ThreadMessageAttachment>(*objects);
    if (std::optional<QString> value = jsonString(json, u"subject"))
        patched.subject = *value;
    if (std::optional<QString> value = jsonString(json, u"threadApiId"))
        patched.threadApiId = *value;
    // Unlike readFields, an unknown status text keeps the present status instead of falling back
    // to meta.
    if (const std::optional<QString> text = jsonString(json, u"status")) {
        if (const std::optional<ThreadStatus> value = threadStatusFromRawValue(*text))
            patched.status = *value;
    }
    if (const std::optional<bool> value = jsonBool(json, u"starred"))
        patched.starred = *value;
    return patched;
}

// The optional texts get a key only when they have a value, so reading the object back leaves them
// absent. "accountId" and "threadId" are written although readFields takes them from the caller.
QJsonObject ThreadMessage::json() const
{
    QJsonObject json {
        { QStringLiteral("subject"), subject },
        { QStringLiteral("id"), id },
        { QStringLiteral("sent"), sent },
        { QStringLiteral("read"), read },
        { QStringLiteral("internal"), toISO8601String(internalDate) },
        { QStringLiteral("tracks"), tracks },
        { QStringLiteral("tracked"), tracked },
        { QStringLiteral("snippet"), snippet },
        { QStringLiteral("from"), from },
        { QStringLiteral("to"), QJsonArray::fromStringList(to) },
        { QStringLiteral("cc"), QJsonArray::fromStringList(cc) },
        { QStringLiteral("bcc"), QJsonArray::fromStringList(bcc) },
        { QStringLiteral("accountId"), accountId },
        { QStringLiteral("threadId"), threadId },
        { QStringLiteral("imap"), writeAll(imap) },
        { QStringLiteral("attachments"), writeAll(attachments) },
        { QStringLiteral("status"), rawValue(status) },
        { QStringLiteral("optimistic"), optimistic },
        { QStringLiteral("starred"), starred },
    };
    if (replyTo)
        json.insert(QStringLiteral("replyTo"), *replyTo);
    if (rfcId)
        json.insert(QStringLiteral("rfcId"), *rfcId);
    if (threadApiId)
        json.insert(QStringLiteral("threadApiId"), *threadApiId);
    return json;
}

namespace {

// The length goes first, as CBOR arrays are written here with a known size; an empty list is
// written as an array of 0 elements.
void writeStrings(CborWriter &writer, const QStringList &values)
{
    writer.startArray(quint64(values.size()));
    for (const QString &value : values)
        writer.append(value);
    writer.endArray();
}

// Each value writes exactly one CBOR item, its map, so the count of values is the count of
// elements.
template<class T> void writeEach(CborWriter &writer, const QList<T> &values)
{
    writer.startArray(quint64(values.size()));
    for (const T &value : values)
        value.writeCbor(writer);
    writer.endArray();
}

} // namespace

// Writes straight to the stream what json() would hold, without building the object. The count
// announced is the 19 fixed keys plus one for each optional present: with replyTo and rfcId but no
// threadApiId it is 21. A key added here has to raise that count and stand in its sorted place.
void ThreadMessage::writeCbor(CborWriter &writer) const
{
    using namespace Qt::Literals::StringLiterals;
    // The keys of json() in the sorted order of a JSON object.
    writer.startMap(quint64(19 + (replyTo ? 1 : 0) + (rfcId ? 1 : 0) + (threadApiId ? 1 : 0)));
    writer.append("accountId"_L1);
    writer.append(accountId);
    writer.append("attachments"_L1);
    writeEach(writer, attachments);
    writer.append("bcc"_L1);
    writeStrings(writer, bcc);
    writer.append("cc"_L1);
    writeStrings(writer, cc);
    writer.append("from"_L1);
    writer.append(from);
    writer.append("id"_L1);
    writer.append(id);
    writer.append("imap"_L1);
    writeEach(writer, imap);
    writer.append("internal"_L1);
    // Dates are stored as text in the same form json() uses, which is why messageKinds lists
    // "internal" as text.
    writer.append(toISO8601String(internalDate));
    writer.append("optimistic"_L1);
    writer.append(optimistic);
    writer.append("read"_L1);
    writer.append(read);
    // An absent optional leaves out key and value together, in step with the count above. Writing
    // a null instead would make listFromCbor refuse the stored list.
    if (replyTo) {
        writer.append("replyTo"_L1);
        writer.append(*replyTo);
    }
    if (rfcId) {
        writer.append("rfcId"_L1);
        writer.append(*rfcId);
    }
    writer.append("sent"_L1);
    writer.append(sent);
    writer.append("snippet"_L1);
    writer.append(snippet);
    writer.append("starred"_L1);
    writer.append(starred);
    writer.append("status"_L1);
    writer.append(rawValue(status));
    writer.append("subject"_L1);
    writer.append(subject);
    // "threadApiId" sorts before "threadId" because the capital A comes before the capital I.
    if (threadApiId) {
        writer.append("threadApiId"_L1);
        writer.append(*threadApiId);
    }
    writer.append("threadId"_L1);
    writer.append(threadId);
    writer.append("to"_L1);
    writeStrings(writer, to);
    writer.append("tracked"_L1);
    writer.append(tracked);
    writer.append("tracks"_L1);
    writer.append(tracks);
    writer.endMap();
}

} // namespace orvanta
