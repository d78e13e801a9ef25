#pragma once
// Reading authored fields from JSON into components (and into plain structs inside them).
//
// A class says which of its members are authored with a static Describe:
//
//   class Spinner : public engine::Component {
//   public:
//       static void Describe(engine::Fields<Spinner>& f) {
//           f.Field("speed", &Spinner::speed)
//            .Field("axis", &Spinner::axis)                                 // [x, y, z]
//            .Field("mode", &Spinner::mode, {{"Loop", Mode::Loop}, {"Once", Mode::Once}})
//            .Field("target", &Spinner::target)                             // node path
//            .Custom("legacySpeed", [](Spinner& s, const engine::FieldValue& v) {
//                s.speed = v.As<float>() * 2.0f; });
//       }
//   ...
//   };
//
// A value that depends on several fields is derived once all of an object's fields are read,
// whatever order the file gives them in: `f.AfterRead([](Spinner& s) { ... })`.
//
// A derived class calls `f.Include<Base>()` first to take the base's fields; a class without a
// Describe of its own takes its base's automatically. A field absent from the file keeps the
// value the constructor gave it; a key that names no field is an error.
//
// Member types and their JSON:
//   bool                      true / false
//   integers                  a whole number within the type's range
//   float, double             a number
//   std::string               "text"
//   Vec2 / Vec3 / Vec4        [x, y] / [x, y] or [x, y, z] / [x, y, z, w]
//   Quat                      Euler degrees [x, y, z], or one number: degrees about z
//   Color                     "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a] in 0..1
//   enums                     a name from the table given to Field (or a listed number)
//   std::vector<T>            [ T, ... ]
//   std::optional<T>          null or T
//   struct with Describe      { "field": value, ... }
//   Ref<Node>, Node*          a node path (see below), null or "" for none
//   Ref<C>, C* (a component)  a node path; the first component of type C on that node
//   AssetRef<T>               a resource path, loaded with the file ("templates/x/Badge")
//   std::shared_ptr<const T>  a resource path, loaded with the file and held by the member
//
// Node paths are resolved after the whole file is built:
//   "Body/Mouth"   relative to the root of the file: in a template, below its root node; in a
//                  scene, the first name is one of the scene's top-level nodes
//   "."            the template's root node itself
//   "/Game/Canvas" absolute: a top-level node of the world, then the path below it
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetError.h"
#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

template <class E>
using EnumNames = std::vector<std::pair<std::string, E>>;

// A node reference waiting for the tree to exist. `assign` stores the found node and returns an
// empty text, or returns what is wrong ("has no component ...").
struct PendingReference {
    std::string path;
    std::function<std::string(Node*)> assign;
    AssetError where;  // the place, for the message when the path finds nothing
    Ref<Node> base;    // set inside a template included in another file: relative paths start here
};

// Where a value is being read: file, node, component and the field path. Errors thrown through
// Fail name all of them.
class FieldContext {
public:
    FieldContext(std::string file, std::string nodePath, std::string component,
                 std::vector<PendingReference>* references)
        : fileName(std::move(file)),
          node(std::move(nodePath)),
          componentType(std::move(component)),
          refs(references) {}

    [[noreturn]] void Fail(const std::string& problem) const {
        throw AssetError(fileName, node, componentType, FieldPath(), problem);
    }
    std::string FieldPath() const {
        std::string s;
        for (const auto& p : parts) s += (s.empty() || p.front() == '[') ? p : "." + p;
        return s;
    }
    void Push(std::string part) { parts.push_back(std::move(part)); }
    void Pop() { parts.pop_back(); }
    void Defer(std::string path, std::function<std::string(Node*)> assign) {
        if (!refs) return;  // checking only
        refs->push_back({std::move(path), std::move(assign),
                         AssetError(fileName, node, componentType, FieldPath(), ""), base});
    }
    // The root of the included template being read (null: the file's own nodes).
    void SetBase(Node* n) { base = n; }
    const std::string& file() const { return fileName; }

    // Pushes a field name (or "[i]") for the life of the object.
    class Scope {
    public:
        Scope(FieldContext& c, std::string part) : ctx(c) { ctx.Push(std::move(part)); }
        ~Scope() { ctx.Pop(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FieldContext& ctx;
    };

private:
    std::string fileName, node, componentType;
    std::vector<std::string> parts;
    std::vector<PendingReference>* refs;
    Ref<Node> base;
};

template <class C>
class Fields;

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {
    using Elem = U;
};
template <class T>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {
    using Elem = U;
};
template <class T>
struct IsRef : std::false_type {
    using Elem = void;
};
template <class U>
struct IsRef<Ref<U>> : std::true_type {
    using Elem = U;
};
template <class T>
struct IsAssetRef : std::false_type {
    using Elem = void;
};
template <class U>
struct IsAssetRef<AssetRef<U>> : std::true_type {
    using Elem = U;
};
template <class T>
struct IsSharedConst : std::false_type {
    using Elem = void;
};
template <class U>
struct IsSharedConst<std::shared_ptr<const U>> : std::true_type {
    using Elem = U;
};

template <class T>
concept Referable = std::is_same_v<T, Node> || std::is_base_of_v<Component, T>;
template <class T>
concept Described = requires {
    &T::Describe;
};

// The enum a member's table names: E for E, std::vector<E> and std::optional<E>.
template <class M>
struct EnumOf {
    using type = M;
};
template <class U, class A>
struct EnumOf<std::vector<U, A>> {
    using type = typename EnumOf<U>::type;
};
template <class U>
struct EnumOf<std::optional<U>> {
    using type = typename EnumOf<U>::type;
};

template <class C>
struct FieldInfo {
    std::string name;
    std::function<void(C&, const nlohmann::json&, FieldContext&)> read;
};

template <class C>
const std::vector<FieldInfo<C>>& TableOf();
template <class C>
const std::vector<std::function<void(C&)>>& AfterReadOf();

inline std::string Got(const nlohmann::json& j) {
    return std::string(" (got ") + j.type_name() + ")";
}

inline double Number(const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_number()) ctx.Fail("expected a number" + Got(j));
    return j.get<double>();
}

inline float Float(const nlohmann::json& j, FieldContext& ctx) {
    const double d = Number(j, ctx);
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) ctx.Fail("number out of range");
    return static_cast<float>(d);
}

template <class I>
I Integer(const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<I>::max()))
            ctx.Fail("number out of range");
        return static_cast<I>(u);
    }
    if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        if constexpr (std::is_unsigned_v<I>) {
            if (v < 0) ctx.Fail("expected a number of at least 0");
            if (static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<I>::max()))
                ctx.Fail("number out of range");
        } else {
            if (v < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
                v > static_cast<int64_t>(std::numeric_limits<I>::max()))
                ctx.Fail("number out of range");
        }
        return static_cast<I>(v);
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (d != std::floor(d)) ctx.Fail("expected a whole number");
        if (d < static_cast<double>(std::numeric_limits<I>::min()) ||
            d > static_cast<double>(std::numeric_limits<I>::max()))
            ctx.Fail("number out of range");
        return static_cast<I>(d);
    }
    ctx.Fail("expected a whole number" + Got(j));
}

inline void Floats(const nlohmann::json& j, FieldContext& ctx, size_t minCount, size_t maxCount,
                   float* out, const char* shape) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
        ctx.Fail(std::string("expected ") + shape + (j.is_array() ? "" : Got(j)));
    for (size_t i = 0; i < j.size(); ++i) out[i] = Float(j[i], ctx);
}

inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline Color ReadColor(const nlohmann::json& j, FieldContext& ctx) {
    static const char* shape = "a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]";
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            ctx.Fail(std::string("expected ") + shape);
        uint8_t bytes[4] = {0, 0, 0, 255};
        for (size_t i = 1, b = 0; i < s.size(); i += 2, ++b) {
            const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
            if (hi < 0 || lo < 0) ctx.Fail(std::string("expected ") + shape);
            bytes[b] = static_cast<uint8_t>(hi * 16 + lo);
        }
        return Color::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    float v[4] = {1, 1, 1, 1};
    Floats(j, ctx, 3, 4, v, shape);
    return {v[0], v[1], v[2], v[3]};
}

template <class U>
std::string AssignReference(U** target, Node* n) {
    if constexpr (std::is_same_v<U, Node>) {
        *target = n;
    } else {
        U* c = n->GetComponent<U>();
        if (!c) return "node '" + n->Path() + "' has no component of the field's type";
        *target = c;
    }
    return {};
}

template <class T>
void ReadValue(T& out, const nlohmann::json& j, FieldContext& ctx, const void* enumTable);

template <class C>
void ReadObject(C& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_object()) ctx.Fail("expected an object" + Got(j));
    const auto& table = TableOf<C>();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo<C>* info = nullptr;
        for (const auto& f : table)
            if (f.name == it.key()) info = &f;
        FieldContext::Scope scope(ctx, it.key());
        if (!info) ctx.Fail("no such field");
        info->read(out, it.value(), ctx);
    }
    for (const auto& finish : AfterReadOf<C>()) finish(out);
}

template <class T>
void ReadValue(T& out, const nlohmann::json& j, FieldContext& ctx, const void* enumTable) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) ctx.Fail("expected true or false" + Got(j));
        out = j.get<bool>();
    } else if constexpr (std::is_enum_v<T>) {
        const auto* names = static_cast<const EnumNames<T>*>(enumTable);
        if (j.is_string() && names) {
            for (const auto& [name, value] : *names)
                if (name == j.get_ref<const std::string&>()) {
                    out = value;
                    return;
                }
        }
        if (j.is_number()) {
            using U = std::underlying_type_t<T>;
            const T v = static_cast<T>(Integer<U>(j, ctx));
            bool listed = !names;
            if (names)
                for (const auto& entry : *names) listed = listed || entry.second == v;
            if (listed) {
                out = v;
                return;
            }
        }
        std::string list;
        if (names)
            for (const auto& entry : *names) list += (list.empty() ? "" : ", ") + entry.first;
        ctx.Fail("expected one of: " + (list.empty() ? std::string("a number") : list) +
                 (j.is_string() ? " (got '" + j.get<std::string>() + "')" : Got(j)));
    } else if constexpr (std::is_integral_v<T>) {
        out = Integer<T>(j, ctx);
    } else if constexpr (std::is_same_v<T, float>) {
        out = Float(j, ctx);
    } else if constexpr (std::is_same_v<T, double>) {
        out = Number(j, ctx);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) ctx.Fail("expected a text" + Got(j));
        out = j.get<std::string>();
    } else if constexpr (std::is_same_v<T, Vec2>) {
        float v[2] = {};
        Floats(j, ctx, 2, 2, v, "[x, y]");
        out = {v[0], v[1]};
    } else if constexpr (std::is_same_v<T, Vec3>) {
        float v[3] = {};
        Floats(j, ctx, 2, 3, v, "[x, y] or [x, y, z]");
        out = {v[0], v[1], v[2]};
    } else if constexpr (std::is_same_v<T, Vec4>) {
        float v[4] = {};
        Floats(j, ctx, 4, 4, v, "[x, y, z, w]");
        out = {v[0], v[1], v[2], v[3]};
    } else if constexpr (std::is_same_v<T, Quat>) {
        if (j.is_number()) {
            out = Quat::Euler(0, 0, Float(j, ctx));
        } else {
            float v[3] = {};
            Floats(j, ctx, 3, 3, v, "Euler degrees [x, y, z] or one number (degrees about z)");
            out = Quat::Euler(v[0], v[1], v[2]);
        }
    } else if constexpr (std::is_same_v<T, Color>) {
        out = ReadColor(j, ctx);
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) ctx.Fail("expected an array" + Got(j));
        out.clear();
        out.resize(j.size());  // sized first: deferred references point into it
        for (size_t i = 0; i < j.size(); ++i) {
            FieldContext::Scope scope(ctx, "[" + std::to_string(i) + "]");
            ReadValue(out[i], j[i], ctx, enumTable);
        }
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) {
            out.reset();
        } else {
            out.emplace();
            ReadValue(*out, j, ctx, enumTable);
        }
    } else if constexpr (IsRef<T>::value ||
                         (std::is_pointer_v<T> && Referable<std::remove_pointer_t<T>>)) {
        using U =
            std::conditional_t<IsRef<T>::value, typename IsRef<T>::Elem, std::remove_pointer_t<T>>;
        out = nullptr;
        if (j.is_null()) return;
        if (!j.is_string()) ctx.Fail("expected a node path" + Got(j));
        std::string path = j.get<std::string>();
        if (path.empty()) return;
        T* target = &out;
        ctx.Defer(std::move(path), [target](Node* n) {
            U* found = nullptr;
            std::string problem = AssignReference<U>(&found, n);
            *target = found;
            return problem;
        });
    } else if constexpr (IsAssetRef<T>::value || IsSharedConst<T>::value) {
        using U = std::conditional_t<IsAssetRef<T>::value, typename IsAssetRef<T>::Elem,
                                     typename IsSharedConst<T>::Elem>;
        out = T{};
        if (j.is_null()) return;
        if (!j.is_string()) ctx.Fail("expected a resource path" + Got(j));
        const std::string path = j.get<std::string>();
        if (path.empty()) return;
        try {
            if constexpr (IsAssetRef<T>::value)
                out = Assets::Load<U>(path);
            else
                out = Assets::Load<U>(path).get();
        } catch (const AssetError& e) {
            ctx.Fail("cannot load '" + path + "': " + e.what());
        }
    } else if constexpr (Described<T>) {
        ReadObject(out, j, ctx);
    } else {
        static_assert(sizeof(T) == 0, "this member type cannot be read from JSON; use Custom");
    }
}

template <class B, class C>
void DescribeVia(void (*describe)(Fields<B>&), Fields<C>& f);

}  // namespace detail

// A value handed to a Custom reader.
class FieldValue {
public:
    FieldValue(const nlohmann::json& j, FieldContext& c) : value(j), ctx(c) {}
    const nlohmann::json& json() const { return value; }
    template <class T>
    T As() const {
        T v{};
        detail::ReadValue(v, value, ctx, nullptr);
        return v;
    }
    template <class T>
    void Into(T& out) const {
        detail::ReadValue(out, value, ctx, nullptr);
    }
    [[noreturn]] void Fail(const std::string& problem) const { ctx.Fail(problem); }
    FieldContext& context() const { return ctx; }

private:
    const nlohmann::json& value;
    FieldContext& ctx;
};

template <class C>
class Fields {
public:
    template <class M, class D>
    requires std::is_base_of_v<D, C> Fields& Field(std::string name, M D::*member) {
        infos.push_back(
            {std::move(name), [member](C& c, const nlohmann::json& j, FieldContext& ctx) {
                 detail::ReadValue(c.*member, j, ctx, nullptr);
             }});
        return *this;
    }

    // An enum member (or a vector or optional of one) read by name.
    template <class M, class D>
    requires std::is_base_of_v<D, C> Fields& Field(
        std::string name, M D::*member, EnumNames<typename detail::EnumOf<M>::type> names) {
        static_assert(std::is_enum_v<typename detail::EnumOf<M>::type>, "names are for enums");
        auto table =
            std::make_shared<const EnumNames<typename detail::EnumOf<M>::type>>(std::move(names));
        infos.push_back(
            {std::move(name), [member, table](C& c, const nlohmann::json& j, FieldContext& ctx) {
                 detail::ReadValue(c.*member, j, ctx, table.get());
             }});
        return *this;
    }

    Fields& Custom(std::string name, std::function<void(C&, const FieldValue&)> read) {
        infos.push_back({std::move(name), [read = std::move(read)](C& c, const nlohmann::json& j,
                                                                   FieldContext& ctx) {
                             read(c, FieldValue(j, ctx));
                         }});
        return *this;
    }

    // Runs after every field present in the object was read (also when none was).
    Fields& AfterRead(std::function<void(C&)> finish) {
        finishers.push_back(std::move(finish));
        return *this;
    }

    // Takes every field of the base class B (and what B does after reading them).
    template <class B>
    requires std::is_base_of_v<B, C> Fields& Include() {
        for (const auto& info : detail::TableOf<B>())
            infos.push_back(
                {info.name, [read = info.read](C& c, const nlohmann::json& j, FieldContext& ctx) {
                     read(static_cast<B&>(c), j, ctx);
                 }});
        for (const auto& finish : detail::AfterReadOf<B>())
            finishers.push_back([finish](C& c) { finish(static_cast<B&>(c)); });
        return *this;
    }

    const std::vector<detail::FieldInfo<C>>& all() const { return infos; }
    const std::vector<std::function<void(C&)>>& afterRead() const { return finishers; }

private:
    std::vector<detail::FieldInfo<C>> infos;
    std::vector<std::function<void(C&)>> finishers;
};

namespace detail {

template <class B, class C>
void DescribeVia(void (*describe)(Fields<B>&), Fields<C>& f) {
    if constexpr (std::is_same_v<B, C>)
        describe(f);
    else
        f.template Include<B>();
}

// Built once per class, on first use (thread-safe: workers check field names while parsing).
template <class C>
const std::vector<FieldInfo<C>>& TableOf() {
    static const std::vector<FieldInfo<C>> table = [] {
        Fields<C> f;
        if constexpr (Described<C>) DescribeVia(&C::Describe, f);
        return f.all();
    }();
    return table;
}

template <class C>
const std::vector<std::function<void(C&)>>& AfterReadOf() {
    static const std::vector<std::function<void(C&)>> finishers = [] {
        Fields<C> f;
        if constexpr (Described<C>) DescribeVia(&C::Describe, f);
        return f.afterRead();
    }();
    return finishers;
}

}  // namespace detail

}  // namespace engine
