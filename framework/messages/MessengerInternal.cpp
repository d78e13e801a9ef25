/*
 * Does the event table's work that needs no listener type: removing a listener and wording the
 * errors. Remove reaches an entry through EntryBase's virtual functions, while the templates Add
 * and Listeners use the message builders here when they throw.
 */
#include "framework/messages/MessengerInternal.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Wendor {

std::string MessengerInternal::TypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so the text is copied into a std::string
    // before free. On failure the raw type name is used, and free accepts the null pointer.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // The library's spelling of std::string says nothing a reader needs.
    const std::string longString =
        "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
    for (size_t at; (at = name.find(longString)) != std::string::npos;)
        name.replace(at, longString.size(), "std::string");
    return name;
}

std::string MessengerInternal::AddMismatch(std::string_view eventType,
                                           const std::type_info& current,
                                           const std::type_info& added) {
    return "Attempting to add listener with inconsistent signature for event type " +
           std::string(eventType) + ". Current listeners have type " + TypeName(current) +
           " and listener being added has type " + TypeName(added);
}

std::string MessengerInternal::NoListener(std::string_view eventType) {
    return "Broadcasting message " + std::string(eventType) + " but no listener found.";
}

std::string MessengerInternal::WrongSignature(std::string_view eventType) {
    return "Broadcasting message " + std::string(eventType) +
           " but listeners have a different signature than the broadcaster.";
}

void MessengerInternal::Remove(std::string_view eventType, const std::type_info& signature,
                               const Key& key) {
    auto it = eventTable.find(eventType);
    if (it == eventTable.end())
        throw ListenerException("Attempting to remove listener for type " + std::string(eventType) +
                                " but Messenger doesn't know about this event type.");
    EntryBase& entry = *it->second;
    // An entry can exist with no listeners: adding an empty std::function creates it and then
    // returns before storing anything.
    if (entry.Empty())
        throw ListenerException("Attempting to remove listener with for event type " +
                                std::string(eventType) + " but current listener is null.");
    if (entry.signature != signature)
        throw ListenerException(
            "Attempting to remove listener with inconsistent signature for event type " +
            std::string(eventType) + ". Current listeners have type " + TypeName(entry.signature) +
            " and listener being removed has type " + TypeName(signature));
    // A key that matches nothing leaves the list as it was, without an error.
    entry.Erase(key);
    // `entry` dangles after this. The event also forgets its signature, so the next Add may choose
    // another. A broadcast in progress still holds its own list.
    if (entry.Empty()) eventTable.erase(it);
}

}  // namespace Wendor
