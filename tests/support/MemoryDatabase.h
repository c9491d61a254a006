/*
 * Keeps each value as a byte vector in one map, keyed by the text of the GUID and the name, behind
 * one mutex. Every getter goes through Find, which copies the value out under the lock, so the
 * caller works on its own copy after the lock is released. Every setter builds the whole byte
 * vector first and then replaces the old value through Put. Numbers go through GetNumber and
 * PutNumber, which read and write the low byte first.
 */
#pragma once
// Settings held in memory, numbers little-endian as the settings file keeps
// them, for services that read and write settings through the database
// service. Safe to use from several threads.

#include "CYolDatabase.h"
#include "CYolString.h"
#include "YOL_GUID.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MemoryDatabase final : public Database::CYolDatabase {
public:
    bool GetSize(const YOL_GUID& s, const CYolString& k, unsigned long& size) override {
        auto v = Find(s, k);
        if (!v)
            return false;
        size = v->size();
        return true;
    }
    bool GetData(const YOL_GUID& s, const CYolString& k, void* buffer, unsigned long& size) override {
        auto v = Find(s, k);
        if (!v)
            return false;
        // A buffer that is too small gets nothing back and false, but size is still set to the
        // value's length so the caller can retry: 6 stored bytes with size 4 gives false and size
        // 6. An empty value fits any size and copies nothing.
        bool fits = size >= v->size();
        if (fits && !v->empty())
            std::memcpy(buffer, v->data(), v->size());
        size = v->size();
        return fits;
    }
    bool GetString(const YOL_GUID& s, const CYolString& k, CYolString& value) override {
        auto v = Find(s, k);
        if (!v)
            return false;
        // The stored bytes are read as UTF-8, as SetString writes them.
        value = CYolString::FromUtf8(std::string(v->begin(), v->end()));
        return true;
    }
    bool GetDword(const YOL_GUID& s, const CYolString& k, unsigned long& value) override {
        return GetNumber(s, k, 4, value);
    }
    bool GetWord(const YOL_GUID& s, const CYolString& k, unsigned short& value) override {
        // sizeof sets the width: 2 bytes for a word, 1 for a byte.
        return GetNarrow(s, k, value);
    }
    bool GetByte(const YOL_GUID& s, const CYolString& k, unsigned char& value) override {
        return GetNarrow(s, k, value);
    }
    bool SetData(const YOL_GUID& s, const CYolString& k, const void* data, const unsigned long& size) override {
        auto bytes = static_cast<const uint8_t*>(data);
        Put(s, k, std::vector<uint8_t>(bytes, bytes + size));
        return true;
    }
    bool SetString(const YOL_GUID& s, const CYolString& k, const CYolString& value) override {
        std::string utf8 = value.ToUtf8();
        Put(s, k, std::vector<uint8_t>(utf8.begin(), utf8.end()));
        return true;
    }
    bool SetDword(const YOL_GUID& s, const CYolString& k, const unsigned long& value) override {
        // Only the low 4 bytes are kept, however wide unsigned long is.
        return PutNumber(s, k, 4, value);
    }
    bool SetWord(const YOL_GUID& s, const CYolString& k, const unsigned short& value) override {
        return PutNumber(s, k, 2, value);
    }
    bool SetByte(const YOL_GUID& s, const CYolString& k, const unsigned char& value) override {
        return PutNumber(s, k, 1, value);
    }

    // The stored bytes of a value; empty when missing.
    std::vector<uint8_t> Raw(const YOL_GUID& s, const char16_t* k) {
        // A missing value and a stored empty one both come back as an empty vector.
        auto v = Find(s, k);
        return v ? *v : std::vector<uint8_t>{};
    }

    // Forgets every value.
    void Clear() {
        std::lock_guard<std::mutex> hold(lock);
        values.clear();
    }

private:
    using Key = std::pair<std::string, std::string>;

    // Names compare as exact UTF-8 text, so two names that differ only in case are two separate
    // values.
    static Key MakeKey(const YOL_GUID& s, const CYolString& k) { return {s.GetString().ToUtf8(), k.ToUtf8()}; }
    std::optional<std::vector<uint8_t>> Find(const YOL_GUID& s, const CYolString& k) {
        std::lock_guard<std::mutex> hold(lock);
        auto found = values.find(MakeKey(s, k));
        if (found == values.end())
            return std::nullopt;
        return found->second;
    }
    void Put(const YOL_GUID& s, const CYolString& k, std::vector<uint8_t> bytes) {
        std::lock_guard<std::mutex> hold(lock);
        values[MakeKey(s, k)] = std::move(bytes);
    }
    // A value shorter than the width reads as 0.
    bool GetNumber(const YOL_GUID& s, const CYolString& k, size_t width, unsigned long& value) {
        auto v = Find(s, k);
        if (!v)
            return false;
        value = 0;
        // Only the first width bytes count: {0x34, 0x12, 0xFF} read as a word gives 0x1234, while
        // a single stored byte read as a word gives 0 and still returns true.
        if (v->size() >= width)
            for (size_t i = 0; i < width; ++i)
                value |= static_cast<unsigned long>((*v)[i]) << (8 * i);
        return true;
    }
    template <typename Number>
    bool GetNarrow(const YOL_GUID& s, const CYolString& k, Number& value) {
        unsigned long wide = 0;
        if (!GetNumber(s, k, sizeof(Number), wide))
            return false;
        value = static_cast<Number>(wide);
        return true;
    }
    bool PutNumber(const YOL_GUID& s, const CYolString& k, size_t width, unsigned long value) {
        std::vector<uint8_t> bytes(width);
        for (size_t i = 0; i < width; ++i)
            bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        Put(s, k, std::move(bytes));
        return true;
    }

    std::mutex lock;
    std::map<Key, std::vector<uint8_t>> values;
};
