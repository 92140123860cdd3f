#pragma once

#include <cstddef>
#include <cstdint>

// A line of text in a fixed buffer, for code that must not allocate: the
// crash handler formats every line with it. Appending past the capacity
// drops the excess, so a line is cut short rather than overrunning. Numbers
// are formatted by hand; nothing here calls the C library.
template <std::size_t Capacity>
class SignalSafeText
{
public:
    void clear() { m_size = 0; }
    const char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

    SignalSafeText &append(char c)
    {
        if (m_size < Capacity)
            m_data[m_size++] = c;
        return *this;
    }

    SignalSafeText &append(const char *text)
    {
        if (text) {
            while (*text && m_size < Capacity)
                m_data[m_size++] = *text++;
        }
        return *this;
    }

    SignalSafeText &append(const char *text, std::size_t length)
    {
        for (std::size_t i = 0; i < length && m_size < Capacity; ++i)
            m_data[m_size++] = text[i];
        return *this;
    }

    // A line break, also on a full buffer (over its last character).
    SignalSafeText &appendLineEnd()
    {
        if (m_size == Capacity)
            m_data[Capacity - 1] = '\n';
        else
            m_data[m_size++] = '\n';
        return *this;
    }

    // Upper-case hexadecimal, zero-padded to at least minDigits.
    SignalSafeText &appendHex(std::uint64_t value, int minDigits = 1)
    {
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        for (int i = count; i < minDigits && i < 16; ++i)
            append('0');
        while (count > 0)
            append(digits[--count]);
        return *this;
    }

    // Decimal, zero-padded to at least minDigits.
    SignalSafeText &appendDecimal(std::uint64_t value, int minDigits = 1)
    {
        char digits[20];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int i = count; i < minDigits && i < 20; ++i)
            append('0');
        while (count > 0)
            append(digits[--count]);
        return *this;
    }

    // "yyyy-MM-dd hh:mm:ss" for a count of seconds since 1970-01-01 00:00:00
    // in the wanted time zone (the caller adds the zone's offset).
    SignalSafeText &appendDateTime(std::int64_t seconds)
    {
        std::int64_t days = seconds / 86400;
        std::int64_t rest = seconds % 86400;
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        // Civil date from a day count (proleptic Gregorian calendar).
        const std::int64_t z = days + 719468;
        const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const std::int64_t dayOfEra = z - era * 146097;
        const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
        const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
        const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
        const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

        appendDecimal(std::uint64_t(year < 0 ? 0 : year), 4).append('-');
        appendDecimal(std::uint64_t(month), 2).append('-');
        appendDecimal(std::uint64_t(day), 2).append(' ');
        appendDecimal(std::uint64_t(rest / 3600), 2).append(':');
        appendDecimal(std::uint64_t(rest / 60 % 60), 2).append(':');
        return appendDecimal(std::uint64_t(rest % 60), 2);
    }

private:
    char m_data[Capacity];
    std::size_t m_size = 0;
};
