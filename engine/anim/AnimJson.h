/*
 * Loads JSON text and turns its values into checked C++ values, throwing AssetError at the first
 * fault. ReadFile and ParseJson produce the document; a Reader then checks it piece by piece. The
 * Reader keeps a stack of path parts, pushed and popped by Scope objects, and Fail joins them into
 * the field path of the error. Int, Bool, Text and TextOrEmpty enter their field themselves, while
 * Object, Number and ColorValue report the path the caller has entered.
 */
#pragma once
// Reading clip and controller files: one error type (AssetError) naming the file and the field
// path ("layers[0].states[2].speed"). Internal to engine/anim.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetError.h"
#include "engine/math/Color.h"

namespace engine::anim_json {

// Binary mode keeps the bytes as stored, without newline translation. An empty file gives an empty
// string, which ParseJson then rejects.
inline std::string ReadFile(const std::filesystem::path& file, const std::string& displayName) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AssetError(displayName, "cannot open the file");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline nlohmann::json ParseJson(const std::string& text, const std::string& fileName) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw AssetError(fileName, std::string("not valid JSON: ") + e.what());
    }
}

class Reader {
public:
    explicit Reader(std::string file) : fileName(std::move(file)) {}

    // Holds one path part for as long as it lives. The destructor pops whatever part is last, so
    // scopes must end in reverse order of creation, as local variables do. Copying is deleted
    // because a copy would pop a second time.
    class Scope {
    public:
        Scope(Reader& r, std::string part) : reader(r) { reader.parts.push_back(std::move(part)); }
        ~Scope() { reader.parts.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Reader& reader;
    };
    // The result must be kept in a named variable: a discarded one would pop its part at once.
    // Returning it works without a copy through guaranteed elision.
    [[nodiscard]] Scope Enter(std::string part) { return Scope(*this, std::move(part)); }

    // Never returns, so callers may use a value straight after its check. The path is built before
    // the throw unwinds the scopes.
    [[noreturn]] void Fail(const std::string& problem) const {
        throw AssetError(fileName, {}, {}, Path(), problem);
    }
    std::string Path() const {
        std::string s;
        // Parts are joined by dots, except indexes: "curves", "[0]", "keys" gives
        // "curves[0].keys". Parts must not be empty, since their first character is read.
        for (const auto& p : parts) s += (s.empty() || p.front() == '[') ? p : "." + p;
        return s;
    }

    // An object whose keys are all among `allowed`.
    void Object(const nlohmann::json& j, std::initializer_list<const char*> allowed) {
        if (!j.is_object()) Fail("expected an object");
        // Refusing unknown keys turns a misspelt optional field into an error instead of a silent
        // default.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || it.key() == a;
            if (!ok) Fail("unknown field \"" + it.key() + "\"");
        }
    }
    float Number(const nlohmann::json& j, const char* what) {
        if (!j.is_number()) Fail(std::string("expected ") + what);
        const double d = j.get<double>();
        // The limit lies below the largest float (about 3.4e38), so the cast cannot overflow to
        // infinity.
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38) Fail("number out of range");
        return static_cast<float>(d);
    }
    int Int(const nlohmann::json& j, const char* field) {
        auto s = Enter(field);
        // 2.0 is refused too, because the parser stores it as a floating-point number.
        if (!j.is_number_integer()) Fail("expected a whole number");
        const int64_t v = j.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) Fail("number out of range");
        return static_cast<int>(v);
    }
    bool Bool(const nlohmann::json& j, const char* field) {
        auto s = Enter(field);
        if (!j.is_boolean()) Fail("expected true or false");
        return j.get<bool>();
    }
    std::string Text(const nlohmann::json& j, const char* field) {
        auto s = Enter(field);
        if (!j.is_string() || j.get<std::string>().empty()) Fail("expected a text");
        return j.get<std::string>();
    }
    std::string TextOrEmpty(const nlohmann::json& j, const char* field) {
        auto s = Enter(field);
        if (!j.is_string()) Fail("expected a text");
        return j.get<std::string>();
    }
    // "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a] in 0..1.
    Color ColorValue(const nlohmann::json& j) {
        static const char* shape = "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]";
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            // The length check also guarantees that the loop below finds both digits of each pair.
            if ((s.size() != 7 && s.size() != 9) || s[0] != '#') Fail(shape);
            int bytes[4] = {0, 0, 0, 255};
            // "#FF8000" is read at i = 1, 3 and 5, giving 255, 128 and 0; the alpha byte keeps its
            // preset 255.
            for (size_t i = 1, b = 0; i < s.size(); i += 2, ++b) {
                const int hi = Hex(s[i]), lo = Hex(s[i + 1]);
                if (hi < 0 || lo < 0) Fail(shape);
                bytes[b] = hi * 16 + lo;
            }
            return Color::FromBytes(static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1]),
                                    static_cast<uint8_t>(bytes[2]), static_cast<uint8_t>(bytes[3]));
        }
        if (!j.is_array() || j.size() < 3 || j.size() > 4) Fail(shape);
        float v[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) v[i] = Number(j[i], "a number");
        return {v[0], v[1], v[2], v[3]};
    }

    const std::string& file() const { return fileName; }

private:
    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    std::string fileName;
    std::vector<std::string> parts;
};

}  // namespace engine::anim_json
