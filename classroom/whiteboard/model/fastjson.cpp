#include "fastjson.h"

#include "jsontext.h"

#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>

#include <QByteArray>
#include <QVarLengthArray>
#include <QVector>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace FastJson {

namespace {

constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
constexpr int kMaxDepth = 1000;
// RapidJSON's UTF-8 check reads all continuation bytes of a sequence before
// judging them, past the terminating NUL of a text cut inside one: texts read
// in place end in this many NUL bytes.
constexpr int kPadding = 4;

bool plainText(const char *utf8, int size)
{
    return utf8 && size > 0 && std::memchr(utf8, '\0', size_t(size)) == nullptr;
}

// Whether every byte is ASCII: such text needs no UTF-8 check, which would
// otherwise cost a third of the reading.
bool ascii(const char *utf8, int size)
{
    const size_t n = size_t(size);
    size_t i = 0;
    std::uint64_t any = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, utf8 + i, 8);
        any |= word;
    }
    for (; i < n; ++i)
        any |= std::uint64_t(static_cast<unsigned char>(utf8[i]));
    return (any & 0x8080808080808080ULL) == 0;
}

bool is(const char *text, rapidjson::SizeType length, const char *key)
{
    return std::strlen(key) == length && std::memcmp(text, key, length) == 0;
}

// The number a value gives through JsonText::number: finite numbers as they
// are, strings through QString::toDouble, anything else 0.
double stringNumber(const char *text, rapidjson::SizeType length)
{
    // Plain decimals of up to 15 digits ("-0.123456") are an exact integer
    // divided by an exact power of ten: one correctly rounded division, the
    // value any correct reader gives.
    static const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                     1e11, 1e12, 1e13, 1e14, 1e15};
    rapidjson::SizeType i = 0;
    const bool negative = length > 0 && text[0] == '-';
    i += negative ? 1 : 0;
    qint64 mantissa = 0;
    int digits = 0;
    int fraction = -1;   // digits after the point, -1 before it
    for (; i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9' && digits < 15) {
            mantissa = mantissa * 10 + (c - '0');
            ++digits;
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0 && digits > 0) {
            fraction = 0;
        } else {
            break;
        }
    }
    if (i == length && digits > 0 && digits <= 15 && fraction != 0) {
        const double value = double(mantissa) / kPowers[fraction < 0 ? 0 : fraction];
        return negative ? -value : value;
    }
    return JsonText::number(QString::fromUtf8(text, int(length)));
}

// Base of the handlers: keeps the nesting depth and declines deep texts.
// Subclasses see every event with the depth it happens at (1: members of
// the top-level object) and the key it belongs to at depths 1 and 2.
template<typename Derived>
struct Walker : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Walker<Derived>>
{
    int depth = 0;
    bool topIsObject = false;
    // Keys seen in the open object at depths 1 to 4, as hashes. QJsonObject
    // does not settle repeated keys in one consistent way, so an object
    // that repeats a key is left to it.
    static constexpr int kTrackedDepth = 4;
    QVarLengthArray<std::uint64_t, 16> keys[kTrackedDepth + 1];

    bool newKey(const char *s, rapidjson::SizeType n)
    {
        if (depth > kTrackedDepth)
            return true;
        std::uint64_t hash = 14695981039346656037ULL;
        for (rapidjson::SizeType i = 0; i < n; ++i)
            hash = (hash ^ static_cast<unsigned char>(s[i])) * 1099511628211ULL;
        QVarLengthArray<std::uint64_t, 16> &seen = keys[depth];
        for (std::uint64_t k : seen) {
            if (k == hash)
                return false;
        }
        seen.append(hash);
        return true;
    }

    Derived &self() { return static_cast<Derived &>(*this); }

    bool Null() { return self().scalar(nullptr, 0, false, 0.0, false); }
    bool Bool(bool) { return self().scalar(nullptr, 0, false, 0.0, false); }
    bool Int(int i) { return self().scalar(nullptr, 0, false, double(i), true); }
    bool Uint(unsigned u) { return self().scalar(nullptr, 0, false, double(u), true); }
    bool Int64(int64_t i) { return self().scalar(nullptr, 0, false, double(i), true); }
    bool Uint64(uint64_t u) { return self().scalar(nullptr, 0, false, double(u), true); }
    // QJsonDocument rejects a number that is not zero but too small for a
    // double ("1e-2533"), which RapidJSON reads as 0: every zero with a
    // fraction or an exponent is left to it.
    bool Double(double d) { return d != 0.0 && self().scalar(nullptr, 0, false, d, true); }
    bool RawNumber(const char *, rapidjson::SizeType, bool) { return false; }
    bool String(const char *s, rapidjson::SizeType n, bool)
    {
        return !surrogate(s, n) && self().scalar(s, n, true, 0.0, false);
    }
    bool StartObject()
    {
        if (depth == 0)
            topIsObject = true;
        if (++depth > kMaxDepth)
            return false;
        if (depth <= kTrackedDepth)
            keys[depth].clear();
        return self().open(true);
    }
    bool Key(const char *s, rapidjson::SizeType n, bool) { return !surrogate(s, n) && newKey(s, n) && self().key(s, n); }

    // RapidJSON decodes a lone low surrogate escape ("\udc00") into bytes
    // that are no UTF-8 (0xED, then 0xA0 or above), where QJsonDocument keeps
    // the UTF-16 unit: such texts are left to it.
    static bool surrogate(const char *s, rapidjson::SizeType n)
    {
        const char *end = s + n;
        for (const char *p = s; (p = static_cast<const char *>(std::memchr(p, '\xED', size_t(end - p)))); ++p) {
            if (p + 1 < end && static_cast<unsigned char>(p[1]) >= 0xA0)
                return true;
        }
        return false;
    }
    bool EndObject(rapidjson::SizeType) { self().close(); --depth; return true; }
    bool StartArray()
    {
        if (++depth > kMaxDepth)
            return false;
        return self().open(false);
    }
    bool EndArray(rapidjson::SizeType) { self().close(); --depth; return true; }
};

// Top-level "domain" and "command".
struct HeadReader : Walker<HeadReader>
{
    enum Field { None, Domain, Command };
    Field field = None;
    Head head;

    bool scalar(const char *s, rapidjson::SizeType n, bool isString, double, bool)
    {
        if (depth == 1 && field != None) {
            QString &target = field == Domain ? head.domain : head.command;
            target = isString ? QString::fromUtf8(s, int(n)) : QString();
        }
        return true;
    }
    bool open(bool)
    {
        // The event belongs to the member named last at the parent's depth.
        if (depth == 2 && field != None)
            (field == Domain ? head.domain : head.command) = QString();
        return true;
    }
    void close() {}
    bool key(const char *s, rapidjson::SizeType n)
    {
        if (depth == 1)
            field = is(s, n, "domain") ? Domain : is(s, n, "command") ? Command : None;
        return true;
    }
};

template<typename Handler>
bool parse(const char *utf8, int size, Handler *handler)
{
    if (!plainText(utf8, size))
        return false;
    rapidjson::Reader reader;
    constexpr unsigned kAscii = kFlags & ~unsigned(rapidjson::kParseValidateEncodingFlag);
    const bool plainAscii = ascii(utf8, size);
    bool read = false;
    if (size < 64 * 1024) {
        // Small texts are read from a copy in place: strings are decoded
        // where they stand instead of being copied out one by one.
        QVarLengthArray<char, 4096> copy(size + kPadding);
        std::memcpy(copy.data(), utf8, size_t(size));
        std::memset(copy.data() + size, 0, kPadding);
        rapidjson::InsituStringStream stream(copy.data());
        constexpr unsigned kInsitu = rapidjson::kParseInsituFlag;
        read = plainAscii ? !reader.Parse<kAscii | kInsitu>(stream, *handler).IsError()
                          : !reader.Parse<kFlags | kInsitu>(stream, *handler).IsError();
    } else {
        rapidjson::MemoryStream stream(utf8, size_t(size));
        read = plainAscii ? !reader.Parse<kAscii>(stream, *handler).IsError()
                          : !reader.Parse<kFlags>(stream, *handler).IsError();
    }
    return read && handler->topIsObject;
}

// A draw command: the top-level "domain" and "command", the members of
// "content" and the "x" and "y" of its "trail" entries.
struct DrawReader : Walker<DrawReader>
{
    enum Top { OtherTop, DomainKey, CommandKey, ContentKey };
    enum Member { OtherMember, Width, Color, Type, RectX, RectY, RectWidth, RectHeight, Angle, Trail };
    Top top = OtherTop;
    Member member = OtherMember;
    bool contentIsObject = false;
    bool inTrail = false;      // inside the array of the current "trail"
    int axis = -1;             // 0: "x", 1: "y" of the current point
    QString domain;
    QString command;
    // Content members; reset when a later "content" replaces the object.
    double width = 0;
    QString color;
    QString type;
    double rect[5] = {0, 0, 0, 0, 0};
    QVector<QPointF> points;

    void resetContent()
    {
        width = 0;
        color.clear();
        type.clear();
        for (double &r : rect)
            r = 0;
        points.clear();
        contentIsObject = false;
    }

    static double number(const char *s, rapidjson::SizeType n, bool isString, double value, bool isNumber)
    {
        if (isNumber)
            return std::isfinite(value) ? value : 0.0;
        return isString ? stringNumber(s, n) : 0.0;
    }

    bool scalar(const char *s, rapidjson::SizeType n, bool isString, double value, bool isNumber)
    {
        if (depth == 1) {
            if (top == DomainKey)
                domain = isString ? QString::fromUtf8(s, int(n)) : QString();
            else if (top == CommandKey)
                command = isString ? QString::fromUtf8(s, int(n)) : QString();
            else if (top == ContentKey)
                resetContent();
        } else if (depth == 2 && top == ContentKey && contentIsObject) {
            setMember(s, n, isString, value, isNumber);
        } else if (depth == 3 && inTrail) {
            points.append(QPointF());   // an entry that is not an object: (0, 0)
        } else if (depth == 4 && inTrail && axis >= 0) {
            const double v = number(s, n, isString, value, isNumber);
            (axis == 0 ? points.last().rx() : points.last().ry()) = v;
        }
        return true;
    }

    void setMember(const char *s, rapidjson::SizeType n, bool isString, double value, bool isNumber)
    {
        switch (member) {
        case Width: width = number(s, n, isString, value, isNumber); break;
        case Color: color = isString ? QString::fromUtf8(s, int(n)) : QString(); break;
        case Type: type = isString ? QString::fromUtf8(s, int(n)) : QString(); break;
        case RectX: case RectY: case RectWidth: case RectHeight: case Angle:
            rect[member - RectX] = number(s, n, isString, value, isNumber);
            break;
        case Trail: points.clear(); break;   // not an array: no points
        case OtherMember: break;
        }
    }

    bool open(bool object)
    {
        if (depth == 2) {
            // A value of the member named last at depth 1.
            if (top == DomainKey)
                domain.clear();
            else if (top == CommandKey)
                command.clear();
            else if (top == ContentKey) {
                resetContent();
                contentIsObject = object;
            }
        } else if (depth == 3 && top == ContentKey && contentIsObject) {
            // Content members that are objects or arrays read as 0 / empty.
            setMember(nullptr, 0, false, 0.0, false);
            inTrail = member == Trail && !object;
        } else if (depth == 4 && inTrail) {
            points.append(QPointF());
            axis = -1;
        }
        return true;
    }

    void close()
    {
        if (depth == 3)
            inTrail = false;
        else if (depth == 4)
            axis = -1;
    }

    bool key(const char *s, rapidjson::SizeType n)
    {
        if (depth == 1) {
            top = is(s, n, "domain") ? DomainKey : is(s, n, "command") ? CommandKey : is(s, n, "content") ? ContentKey : OtherTop;
        } else if (depth == 2 && top == ContentKey) {
            member = is(s, n, "width") ? Width : is(s, n, "color") ? Color : is(s, n, "type") ? Type
                : is(s, n, "rectX") ? RectX : is(s, n, "rectY") ? RectY : is(s, n, "rectWidth") ? RectWidth
                : is(s, n, "rectHeight") ? RectHeight : is(s, n, "angle") ? Angle : is(s, n, "trail") ? Trail
                : OtherMember;
        } else if (depth == 4 && inTrail) {
            axis = is(s, n, "x") ? 0 : is(s, n, "y") ? 1 : -1;
        }
        return true;
    }
};

// A strict reader of the plain texts the classroom itself writes: ASCII,
// strings without escapes, numbers of at most 15 digits without exponent,
// no repeated key in any object, nesting up to kQuickDepth. Whatever it
// accepts is well-formed JSON that every reader reads the same way; it
// declines anything else (not necessarily malformed), which is then read by
// RapidJSON as before. One pass, no copy and no key hashing.
class QuickHead
{
public:
    QuickHead(const char *utf8, int size) : m_p(utf8), m_end(utf8 + (size > 0 ? size : 0)) {}

    bool read(Head *head)
    {
        skipSpace();
        if (m_p == m_end || *m_p != '{' || !object(1, head))
            return false;
        skipSpace();
        return m_p == m_end;
    }

private:
    static constexpr int kQuickDepth = 16;
    static constexpr int kQuickKeys = 16;

    struct Key
    {
        const char *text;
        int size;
    };

    const char *m_p;
    const char *m_end;

    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // At the opening quote: the characters up to the closing one.
    bool string(const char **text, int *size)
    {
        const char *start = ++m_p;
        while (m_p != m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                *text = start;
                *size = int(m_p - start);
                ++m_p;
                return true;
            }
            // Control characters, non-ASCII bytes and escapes.
            if (static_cast<unsigned char>(c - 0x20) >= 0x60 || c == '\\')
                return false;
            ++m_p;
        }
        return false;
    }

    bool digits(int *count)
    {
        const char *start = m_p;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        *count += int(m_p - start);
        return m_p != start;
    }

    bool number()
    {
        if (*m_p == '-')
            ++m_p;
        int count = 0;
        if (m_p == m_end)
            return false;
        if (*m_p == '0') {
            ++m_p;
            count = 1;
        } else if (!(*m_p >= '1' && *m_p <= '9' && digits(&count))) {
            return false;
        }
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            if (!digits(&count))
                return false;
        }
        return count <= 15;
    }

    bool literal(const char *word, int size)
    {
        if (m_end - m_p < size || std::memcmp(m_p, word, size_t(size)) != 0)
            return false;
        m_p += size;
        return true;
    }

    // A value at depth; a top-level "domain" or "command" goes to target.
    bool value(int depth, QString *target)
    {
        if (m_p == m_end)
            return false;
        if (*m_p == '"') {
            const char *text;
            int size;
            if (!string(&text, &size))
                return false;
            if (target)
                *target = QString::fromUtf8(text, size);
            return true;
        }
        if (target)
            *target = QString();
        switch (*m_p) {
        case '{': return object(depth + 1, nullptr);
        case '[': return array(depth + 1);
        case 't': return literal("true", 4);
        case 'f': return literal("false", 5);
        case 'n': return literal("null", 4);
        default: return number();
        }
    }

    bool object(int depth, Head *head)
    {
        if (depth > kQuickDepth)
            return false;
        ++m_p;
        skipSpace();
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        Key keys[kQuickKeys];
        int count = 0;
        for (;;) {
            skipSpace();
            const char *text;
            int size;
            if (m_p == m_end || *m_p != '"' || !string(&text, &size))
                return false;
            for (int i = 0; i < count; ++i) {
                if (keys[i].size == size && std::memcmp(keys[i].text, text, size_t(size)) == 0)
                    return false;
            }
            if (count == kQuickKeys)
                return false;
            keys[count++] = {text, size};
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                return false;
            ++m_p;
            skipSpace();
            QString *target = nullptr;
            if (head)
                target = is(text, rapidjson::SizeType(size), "domain") ? &head->domain
                    : is(text, rapidjson::SizeType(size), "command")    ? &head->command
                                                                        : nullptr;
            if (!value(depth, target))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == '}') {
                ++m_p;
                return true;
            }
            if (*m_p++ != ',')
                return false;
        }
    }

    bool array(int depth)
    {
        if (depth > kQuickDepth)
            return false;
        ++m_p;
        skipSpace();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            skipSpace();
            if (!value(depth, nullptr))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p++ != ',')
                return false;
        }
    }
};

} // namespace

bool readPlainHead(const char *utf8, int size, Head *head)
{
    Head quick;
    if (!utf8 || !QuickHead(utf8, size).read(&quick))
        return false;
    *head = std::move(quick);
    return true;
}

bool readHead(const char *utf8, int size, Head *head)
{
    if (readPlainHead(utf8, size, head))
        return true;
    HeadReader reader;
    if (!parse(utf8, size, &reader))
        return false;
    *head = std::move(reader.head);
    return true;
}

bool readDrawCommand(const char *utf8, int size, TrailCommands::DrawCommand *command)
{
    using TrailCommands::DrawCommand;
    DrawReader reader;
    if (!parse(utf8, size, &reader))
        return false;
    DrawCommand result;
    if (reader.domain != QLatin1String("draw")) {
        *command = result;
        return true;
    }
    result.command = reader.command;
    result.width = reader.width;
    result.color = reader.color;
    if (result.command == QLatin1String("trail")) {
        result.kind = DrawCommand::Trail;
        result.points = reader.points;
        result.eraser = reader.type != QLatin1String("pencil");
    } else if (result.command == QLatin1String("polygon")) {
        result.kind = DrawCommand::Polygon;
        result.points = reader.points;
    } else if (result.command == QLatin1String("ellipse")) {
        result.kind = DrawCommand::Ellipse;
        result.rect = QRectF(reader.rect[0], reader.rect[1], reader.rect[2], reader.rect[3]);
        result.angle = reader.rect[4];
    } else {
        result.kind = DrawCommand::Other;
    }
    *command = result;
    return true;
}

namespace {

// Top-level domain and command, and the entries of "content"/"commands",
// kept as views into the in-place decoded text.
struct SynchronizeReader : Walker<SynchronizeReader>
{
    HeadReader head;
    bool inContent = false;    // the current member at depth 1 is "content"
    bool inCommands = false;   // inside the array of "commands" in it
    bool commandsKey = false;  // the current member at depth 2 is "commands"
    bool stateKey = false;     // the current member at depth 2 is "state"
    QString state;
    QVector<std::pair<const char *, int>> entries;

    bool scalar(const char *s, rapidjson::SizeType n, bool isString, double v, bool isNumber)
    {
        head.depth = depth;
        head.scalar(s, n, isString, v, isNumber);
        if (depth == 2 && stateKey) {
            // Numbers are written as JsonText::text writes them: leave those
            // to the JSON tree.
            if (isNumber)
                return false;
            state = isString ? QString::fromUtf8(s, int(n)) : QString();
        }
        if (depth == 3 && inCommands)
            entries.append({isString ? s : nullptr, int(n)});
        return true;
    }
    bool open(bool object)
    {
        head.depth = depth;
        head.open(object);
        if (depth == 4 && inCommands)
            entries.append({nullptr, 0});
        if (depth == 3 && stateKey)
            state.clear();
        if (depth == 3 && inContent && commandsKey && !object) {
            entries.clear();   // the last "commands" counts
            inCommands = true;
        }
        return true;
    }
    void close()
    {
        if (depth == 3)
            inCommands = false;
    }
    bool key(const char *s, rapidjson::SizeType n)
    {
        head.depth = depth;
        head.key(s, n);
        if (depth == 1) {
            const bool content = is(s, n, "content");
            if (content) {
                entries.clear();   // a later "content" replaces the earlier one
                state.clear();
            }
            inContent = content;
            commandsKey = false;
            stateKey = false;
        } else if (depth == 2) {
            commandsKey = inContent && is(s, n, "commands");
            stateKey = inContent && is(s, n, "state");
            if (commandsKey)
                entries.clear();
        }
        return true;
    }
};

} // namespace

bool readSynchronize(QByteArray *utf8, Head *head, QString *state,
                     const std::function<void(const QString &entry)> &entry)
{
    return readSynchronizeUtf8(utf8, head, state,
                               [&entry](const QString &text, const char *, int) { entry(text); });
}

bool readSynchronizeUtf8(QByteArray *utf8, Head *head, QString *state,
                         const std::function<void(const QString &entry, const char *entryUtf8, int entrySize)> &entry)
{
    if (!plainText(utf8->constData(), utf8->size()))
        return false;
    SynchronizeReader reader;
    const bool plainAscii = ascii(utf8->constData(), utf8->size());
    utf8->append(QByteArray(kPadding - 1, '\0'));   // and QByteArray's own NUL
    rapidjson::InsituStringStream stream(utf8->data());
    rapidjson::Reader parser;
    constexpr unsigned kInsitu = kFlags | rapidjson::kParseInsituFlag;
    const bool read = plainAscii ? !parser.Parse<kInsitu & ~unsigned(rapidjson::kParseValidateEncodingFlag)>(stream, reader).IsError()
                                 : !parser.Parse<kInsitu>(stream, reader).IsError();
    if (!read || !reader.topIsObject)
        return false;
    *head = reader.head.head;
    *state = reader.state;
    for (const auto &e : reader.entries)
        entry(e.first ? QString::fromUtf8(e.first, e.second) : QString(), e.first, e.first ? e.second : 0);
    return true;
}

} // namespace FastJson
