#pragma once
// The table shared by the four Messenger front classes: event name -> the listeners of that
// event. An event's listeners all have one signature, the function type of the first listener
// added (void(int), bool(Node*, int) ...); the front classes check it on add, remove and
// broadcast, and error messages name it in C++ spelling ("void (int, float)").
//
// Each entry holds an immutable list that add and remove replace, so a broadcast walks a
// snapshot: listeners may add or remove listeners (themselves too) while an event is broadcast;
// the change applies from the next broadcast. Main thread only.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "framework/messages/MessengerExceptions.h"
#include "framework/messages/MessengerMode.h"

namespace Wendor {

// Returned by AddListener; RemoveListener(eventType, handle) removes that listener.
struct MessengerHandle {
    uint64_t id = 0;                             // 0: nothing was added (an empty handler)
    const std::type_info* signature = nullptr;   // the listener's function type
};

class MessengerInternal {
public:
    static constexpr MessengerMode DEFAULT_MODE = MessengerMode::DONT_REQUIRE_LISTENER;

    // Identity of a listener for removal: its handle id, or the object and member function it
    // calls.
    struct Key {
        uint64_t id = 0;
        const void* object = nullptr;
        unsigned char method[2 * sizeof(void (Key::*)())] = {};
        bool SameMember(const Key& o) const {
            return object && object == o.object && std::memcmp(method, o.method, sizeof(method)) == 0;
        }
    };
    template <class C, class M>
    static Key MemberKey(C* object, M method) {
        static_assert(sizeof(M) <= sizeof(Key::method));
        Key k;
        k.object = object;
        std::memcpy(k.method, &method, sizeof(M));
        return k;
    }

    struct EntryBase {
        explicit EntryBase(const std::type_info& s) : signature(s) {}
        virtual ~EntryBase() = default;
        virtual bool Empty() const = 0;
        virtual void Erase(const Key& key) = 0;  // the last matching listener, like delegates
        const std::type_info& signature;
    };

    template <class Sig>
    struct Entry final : EntryBase {
        struct Item {
            Key key;
            std::function<Sig> fn;
        };
        using List = std::vector<Item>;
        Entry() : EntryBase(typeid(Sig)) {}
        bool Empty() const override { return !items || items->empty(); }
        void Erase(const Key& key) override {
            if (!items) return;
            for (size_t i = items->size(); i-- > 0;) {
                const Key& k = (*items)[i].key;
                if ((key.id && k.id == key.id) || (!key.id && k.SameMember(key))) {
                    auto next = std::make_shared<List>(*items);
                    next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                    items = std::move(next);
                    return;
                }
            }
        }
        std::shared_ptr<const List> items;
    };

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static inline std::unordered_map<std::string, std::unique_ptr<EntryBase>, NameHash,
                                     std::equal_to<>> eventTable;

    template <class Sig>
    static MessengerHandle Add(std::string_view eventType, Key key, std::function<Sig> fn) {
        auto it = eventTable.find(eventType);
        if (it == eventTable.end())
            it = eventTable.emplace(std::string(eventType), std::make_unique<Entry<Sig>>()).first;
        else if (it->second->signature != typeid(Sig))
            throw ListenerException(AddMismatch(eventType, it->second->signature, typeid(Sig)));
        if (!fn) return {};  // the entry exists, with nothing in it
        auto* entry = static_cast<Entry<Sig>*>(it->second.get());
        auto next = entry->items ? std::make_shared<typename Entry<Sig>::List>(*entry->items)
                                 : std::make_shared<typename Entry<Sig>::List>();
        key.id = ++lastId;
        next->push_back({key, std::move(fn)});
        entry->items = std::move(next);
        return {key.id, &typeid(Sig)};
    }

    // Checks as the rules say, then removes the listener; an entry left empty is deleted.
    static void Remove(std::string_view eventType, const std::type_info& signature, const Key& key);

    // The entry's listeners for a broadcast of signature Sig; null when there are none.
    template <class Sig>
    static std::shared_ptr<const typename Entry<Sig>::List> Listeners(std::string_view eventType,
                                                                       MessengerMode mode) {
        auto it = eventTable.find(eventType);
        if (it == eventTable.end()) {
            if (mode == MessengerMode::REQUIRE_LISTENER) throw BroadcastException(NoListener(eventType));
            return nullptr;
        }
        if (it->second->signature != typeid(Sig)) throw BroadcastException(WrongSignature(eventType));
        return static_cast<Entry<Sig>*>(it->second.get())->items;
    }

    // "void (int, std::string)": the readable name of a function type.
    static std::string TypeName(const std::type_info& type);

private:
    static std::string AddMismatch(std::string_view eventType, const std::type_info& current,
                                   const std::type_info& added);
    static std::string NoListener(std::string_view eventType);
    static std::string WrongSignature(std::string_view eventType);
    static inline uint64_t lastId = 0;
};

}  // namespace Wendor
