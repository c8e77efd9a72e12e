// A small JSON reader for tests that check the JSON files TARN writes (the
// glTF exporter's): values as a tree, numbers as doubles. It reads what a
// well-formed file holds and stops with ok() false at anything else.
#pragma once
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct JsonValue {
    enum Kind { null, boolean, number, string, array, object } kind = null;
    bool truth = false;
    double value = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    bool has(const std::string& key) const { return kind == object && members.count(key); }
    const JsonValue& operator[](const std::string& key) const {
        static const JsonValue missing;
        auto it = members.find(key);
        return it == members.end() ? missing : it->second;
    }
    const JsonValue& operator[](size_t i) const {
        static const JsonValue missing;
        return i < items.size() ? items[i] : missing;
    }
    size_t size() const { return kind == array ? items.size() : members.size(); }
    int integer() const { return int(value); }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : s_(text) {}
    // The whole text as one value; ok() tells whether it was well formed.
    JsonValue read() {
        JsonValue v = value();
        space();
        if (at_ != s_.size()) ok_ = false;
        return v;
    }
    bool ok() const { return ok_; }

private:
    void space() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
    }
    bool take(char c) {
        space();
        if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
        return false;
    }
    bool word(const char* w) {
        const std::string ws(w);
        if (s_.compare(at_, ws.size(), ws) != 0) return false;
        at_ += ws.size();
        return true;
    }
    std::string string_body() {
        std::string out;
        while (at_ < s_.size() && s_[at_] != '"') {
            char c = s_[at_++];
            if (c == '\\' && at_ < s_.size()) {
                const char e = s_[at_++];
                if (e == 'u' && at_ + 4 <= s_.size()) {
                    const unsigned code = unsigned(std::strtoul(s_.substr(at_, 4).c_str(), nullptr, 16));
                    at_ += 4;
                    if (code < 0x80) out += char(code);
                    else if (code < 0x800) out += char(0xC0 | code >> 6), out += char(0x80 | (code & 63));
                    else out += char(0xE0 | code >> 12), out += char(0x80 | (code >> 6 & 63)), out += char(0x80 | (code & 63));
                    continue;
                }
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
            } else if (uint8_t(c) < 0x20) {
                ok_ = false;
            }
            out += c;
        }
        if (at_ >= s_.size()) ok_ = false;
        ++at_;
        return out;
    }
    JsonValue value() {
        JsonValue v;
        space();
        if (at_ >= s_.size()) {
            ok_ = false;
            return v;
        }
        const char c = s_[at_];
        if (c == '{') {
            ++at_;
            v.kind = JsonValue::object;
            if (take('}')) return v;
            do {
                if (!take('"')) {
                    ok_ = false;
                    return v;
                }
                const std::string key = string_body();
                if (!take(':')) ok_ = false;
                v.members[key] = value();
            } while (ok_ && take(','));
            if (!take('}')) ok_ = false;
        } else if (c == '[') {
            ++at_;
            v.kind = JsonValue::array;
            if (take(']')) return v;
            do v.items.push_back(value());
            while (ok_ && take(','));
            if (!take(']')) ok_ = false;
        } else if (c == '"') {
            ++at_;
            v.kind = JsonValue::string;
            v.text = string_body();
        } else if (word("true") || word("false")) {
            v.kind = JsonValue::boolean;
            v.truth = s_[at_ - 1] == 'e' && s_[at_ - 2] == 'u';
        } else if (word("null")) {
        } else {
            char* end = nullptr;
            v.kind = JsonValue::number;
            v.value = std::strtod(s_.c_str() + at_, &end);
            if (end == s_.c_str() + at_) ok_ = false;
            at_ = size_t(end - s_.c_str());
        }
        return v;
    }

    const std::string& s_;
    size_t at_ = 0;
    bool ok_ = true;
};
