#pragma once
// A C library the audio services open on first use instead of at program start, so a program
// that never calls it (a tool rendering files) does not pay for mapping and binding it, nor for
// the libraries it links in turn.
#include <string>
#include <vector>

namespace engine {

class LoadedLibrary {
public:
    // The program's own copy when `probe` (a function name, may be null) is already defined in
    // it, else the first of `files` (names the dynamic loader searches, or paths) that opens. On
    // failure error() says why. Never unloaded: device threads may outlive any caller.
    LoadedLibrary(const char* probe, const std::vector<const char*>& files);

    bool ok() const { return why.empty(); }
    const std::string& error() const { return why; }

    // Sets `fn` to the named function; when it is missing, fn stays null and error() says so.
    template <typename F>
    void Bind(F& fn, const char* name) {
        fn = reinterpret_cast<F>(Symbol(name));
    }

private:
    void* Symbol(const char* name);

    void* handle = nullptr;
    std::string where;  // what `handle` is, for messages
    std::string why;
};

}  // namespace engine
