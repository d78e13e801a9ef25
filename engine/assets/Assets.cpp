/*
 * Loads, caches and releases assets through one map of slots keyed by kind and path. A load finds
 * or makes its slot with SlotFor, attaches a LoadJob with Begin, and has RunJob resolve and decode
 * the file on a worker, or on the calling thread when a synchronous load claims it first. The
 * outcome waits in the job until HandOver, called from LoadNow or Poll, runs the kind's finish
 * step and fills the slot. Cache and slots have no lock, so they stay on the main thread; the kind
 * table and job queue each have a mutex.
 */
#include "engine/assets/Assets.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/assets/ContentRoots.h"

namespace engine {
namespace detail {

// One load, shared by the worker that runs it and the main thread that hands it over. Whoever
// claims it first runs it: a synchronous Load of a queued path runs it at once instead of waiting
// behind the queue.
struct LoadJob {
    std::shared_ptr<const AssetKindInfo> info;
    std::string path;
    std::atomic<bool> claimed{false};
    std::atomic<bool> finished{false};
    std::atomic<float> progress{0.0f};
    std::mutex mutex;
    std::condition_variable cv;
    std::shared_ptr<const void> result;  // written before `finished`, read after it
    std::exception_ptr error;
};

}  // namespace detail

namespace {

using detail::AssetKindInfo;
using detail::AssetSlot;
using detail::LoadJob;

// Rethrowing is how the message is reached, since an exception_ptr gives no direct access to the
// exception it holds.
std::string ErrorText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown error";
    }
}

// The file for a resource path: the path itself when it already ends in one of the kind's
// extensions, else the first extension that resolves.
std::optional<std::pair<std::filesystem::path, std::string>> ResolveFile(
    const std::string& path, const std::vector<std::string>& extensions) {
    for (const auto& ext : extensions) {
        // Once the path ends in a listed extension, that file alone decides: with ".json", a
        // missing "a/Badge.json" fails here and "a/Badge.json.json" is not tried.
        if (path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0) {
            if (auto f = ContentRoots::Resolve(path)) return std::pair{*f, path};
            return std::nullopt;
        }
    }
    for (const auto& ext : extensions)
        if (auto f = ContentRoots::Resolve(path + ext)) return std::pair{*f, path + ext};
    return std::nullopt;
}

void RunJob(LoadJob& job) {
    // exchange returns the old value, so one caller sees false and goes on. A later caller returns
    // at once, perhaps before the job has finished, which is why WaitFor still waits afterwards.
    if (job.claimed.exchange(true)) return;
    job.progress.store(0.1f);
    std::shared_ptr<const void> result;
    std::exception_ptr error;
    // An exception leaving a worker's thread function would end the process, so each failure is
    // stored and later rethrown or turned into text on the main thread.
    try {
        auto found = ResolveFile(job.path, job.info->extensions);
        if (!found) {
            std::string tried;
            // Lists each candidate for the message: path "a" with ".png" and ".jpg" gives "a.png,
            // a.jpg".
            for (const auto& ext : job.info->extensions) tried += (tried.empty() ? "" : ", ") + job.path + ext;
            throw AssetError(job.path, "no " + job.info->name + " found in the content roots (looked for " +
                                           tried + ")");
        }
        job.progress.store(0.5f);
        result = job.info->decode(AssetSource{job.path, found->first, found->second});
        if (!result) throw AssetError(found->second, "the " + job.info->name + " loader returned nothing");
    } catch (...) {
        error = std::current_exception();
    }
    {
        // Setting `finished` under the mutex keeps a waiter from missing the wake-up between
        // testing the flag and going to sleep.
        std::lock_guard lock(job.mutex);
        job.result = std::move(result);
        job.error = error;
        job.progress.store(0.9f);
        job.finished.store(true, std::memory_order_release);
    }
    job.cv.notify_all();
}

void WaitFor(LoadJob& job) {
    RunJob(job);  // runs it here when no worker has started it
    std::unique_lock lock(job.mutex);
    job.cv.wait(lock, [&] { return job.finished.load(std::memory_order_acquire); });
}

class WorkerPool {
public:
    WorkerPool() {
        ContentRoots::Roots();  // its statics must outlive the workers
        const unsigned hw = std::thread::hardware_concurrency();
        // At most two workers: 8 hardware threads give 2, while 2, or 0 when the count is unknown,
        // give 1.
        const unsigned n = hw > 2 ? 2 : 1;
        for (unsigned i = 0; i < n; ++i) threads.emplace_back([this] { Loop(); });
    }
    // A job being decoded runs to its end before join returns; jobs still queued are dropped
    // without being run.
    ~WorkerPool() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        cv.notify_all();
        for (auto& t : threads) t.join();
    }
    void Post(std::shared_ptr<LoadJob> job) {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(job));
        }
        cv.notify_one();
    }
    size_t size() const { return threads.size(); }

private:
    void Loop() {
        for (;;) {
            std::shared_ptr<LoadJob> job;
            {
                std::unique_lock lock(mutex);
                cv.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping) return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            // Runs outside the lock, so Post and the other worker are not held up by a decode. A
            // job already claimed by WaitFor returns from here immediately.
            RunJob(*job);
        }
    }

    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<LoadJob>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
};

WorkerPool& Workers() {
    static WorkerPool pool;
    return pool;
}

struct Kinds {
    std::mutex mutex;
    std::vector<std::pair<std::type_index, std::shared_ptr<const AssetKindInfo>>> list;  // in order

    // Returns a shared pointer, so the loader stays alive for the caller even if RegisterErased
    // replaces the entry after the lock is released.
    std::shared_ptr<const AssetKindInfo> Find(std::type_index k) {
        std::lock_guard lock(mutex);
        for (auto& [key, info] : list)
            if (key == k) return info;
        return nullptr;
    }
};

Kinds& KindTable() {
    static Kinds k;
    return k;
}

// The cache. Main thread only.
using Key = std::pair<std::type_index, std::string>;
std::map<Key, std::shared_ptr<AssetSlot>>& Cache() {
    static std::map<Key, std::shared_ptr<AssetSlot>> cache;
    return cache;
}

// Finds or creates the slot for a kind and path; a new slot is empty and keeps the loader
// registered at this moment. Throws when the kind has no loader.
std::shared_ptr<AssetSlot> SlotFor(std::type_index kind, const std::string& path) {
    auto& cache = Cache();
    auto it = cache.find(Key{kind, path});
    if (it != cache.end()) return it->second;
    auto info = KindTable().Find(kind);
    if (!info) throw AssetError(path, std::string("no loader for assets of type ") + kind.name());
    auto slot = std::make_shared<AssetSlot>(kind, std::move(info), path);
    cache.emplace(Key{kind, path}, slot);
    return slot;
}

// Starts a load of the slot unless it is loaded or loading; returns the job to wait for (null
// when loaded).
std::shared_ptr<LoadJob> Begin(AssetSlot& slot, bool background) {
    if (slot.data) return nullptr;
    // Joining the load in flight keeps a slot to one job at a time, so two requests for a path
    // share one decode.
    if (slot.pending) return slot.pending;
    auto job = std::make_shared<LoadJob>();
    job->info = slot.info;
    job->path = slot.path;
    slot.pending = job;
    // Without `background` nothing is queued, so the caller must run the job itself through
    // WaitFor.
    if (background) Workers().Post(job);
    return job;
}

// Hands a finished job's result to its slot (once; later callers find it handed over).
void HandOver(AssetSlot& slot, const std::shared_ptr<LoadJob>& job) {
    // Another request may have handed this job over already, or Clear may have detached it; its
    // result must then not touch the slot.
    if (slot.pending != job) return;
    slot.pending = nullptr;
    // `pending` is already cleared and data stays null, so the next load of this slot starts a new
    // job instead of returning the failed one.
    if (job->error) return;
    std::shared_ptr<const void> data;
    {
        std::lock_guard lock(job->mutex);
        data = std::move(job->result);
    }
    if (slot.info->finish) {
        try {
            data = slot.info->finish(std::move(data));
        } catch (...) {
            std::lock_guard lock(job->mutex);
            // Stored in the job so that LoadNow and every request sharing it report a failed
            // finish like a failed decode.
            job->error = std::current_exception();
            return;
        }
    }
    slot.data = std::move(data);
}

bool Unused(const std::shared_ptr<AssetSlot>& slot) {
    // A count of 1 means the cache is the sole holder of the slot, and the slot the sole holder of
    // the data. The slot is taken by reference because a copy would raise the count to 2.
    return slot.use_count() == 1 && !slot->pending && (!slot->data || slot->data.use_count() == 1);
}

}  // namespace

// Assets --------------------------------------------------------------------------------------

void Assets::RegisterErased(std::type_index kind, detail::AssetKindInfo info, bool replace) {
    auto& k = KindTable();
    std::lock_guard lock(k.mutex);
    auto shared = std::make_shared<const AssetKindInfo>(std::move(info));
    for (auto& [key, existing] : k.list) {
        // KindOf registers with `replace` false, so a loader installed earlier through
        // RegisterKind wins over the type's own AssetKind. A replaced loader keeps its place in
        // the order.
        if (key != kind) continue;
        if (replace) existing = shared;  // slots made later use the new loader
        return;
    }
    k.list.emplace_back(kind, shared);
}

Assets::Slot Assets::LoadNow(std::type_index kind, const std::string& path) {
    auto slot = SlotFor(kind, path);
    if (auto job = Begin(*slot, false)) {
        WaitFor(*job);
        // Must come before the rethrow: it clears `pending`, and it may itself add an error from
        // finish.
        HandOver(*slot, job);
        if (job->error) std::rethrow_exception(job->error);
    }
    return slot;
}

std::shared_ptr<AssetRequestBase::State> Assets::StartLoad(std::type_index kind,
                                                           const std::string& path) {
    auto state = std::make_shared<AssetRequestBase::State>();
    state->path = path;
    try {
        auto slot = SlotFor(kind, path);
        auto job = Begin(*slot, true);
        // The job is null when the asset is cached; Poll skips such a part, so the request is done
        // at its first poll.
        state->parts.push_back({slot, job});
    } catch (const AssetError& e) {
        state->done = true;
        state->error = e.what();
    }
    return state;
}

AssetRequestBase Assets::LoadAsync(const std::string& path) {
    auto state = std::make_shared<AssetRequestBase::State>();
    state->path = path;
    // The same path can be cached under several kinds; each becomes a part of one request, which
    // is done when all of them are.
    for (auto& [key, slot] : Cache())
        if (key.second == path) state->parts.push_back({slot, Begin(*slot, true)});
    if (state->parts.empty()) {
        std::vector<std::pair<std::type_index, std::shared_ptr<const AssetKindInfo>>> kinds;
        {
            std::lock_guard lock(KindTable().mutex);
            // Copied so the mutex is free again before the loop: SlotFor locks it through Find,
            // and std::mutex cannot be locked twice by one thread.
            kinds = KindTable().list;
        }
        for (auto& [kind, info] : kinds) {
            if (!ResolveFile(path, info->extensions)) continue;
            auto slot = SlotFor(kind, path);
            state->parts.push_back({slot, Begin(*slot, true)});
            break;
        }
    }
    if (state->parts.empty()) {
        state->done = true;
        state->error = AssetError(path, "no asset of any known kind found in the content roots").what();
    }
    return AssetRequestBase(state);
}

// Uses find rather than operator[], so asking never adds a slot. A slot whose data is null is
// returned too.
Assets::Slot Assets::FindSlot(std::type_index kind, const std::string& path) {
    auto& cache = Cache();
    auto it = cache.find(Key{kind, path});
    return it == cache.end() ? nullptr : it->second;
}

size_t Assets::Release(const std::string& path) {
    size_t released = 0;
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end();) {
        auto& slot = it->second;
        if (it->first.second != path) {
            ++it;
            continue;
        }
        if (slot->data) ++released;
        slot->data = nullptr;
        // A slot that refs or requests still hold stays in the map, so the next load refills the
        // one they point at. A load in flight is not cancelled and fills the slot when handed
        // over.
        if (slot.use_count() == 1 && !slot->pending) it = cache.erase(it);
        else ++it;
    }
    return released;
}

size_t Assets::UnloadUnusedAssets() {
    size_t dropped = 0;
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end();) {
        if (Unused(it->second)) {
            // Empty slots left by failed or released loads are erased too, but not counted.
            if (it->second->data) ++dropped;
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
    return dropped;
}

bool Assets::IsLoaded(const std::string& path) {
    for (auto& [key, slot] : Cache())
        if (key.second == path && slot->data) return true;
    return false;
}

size_t Assets::LoadedCount() {
    size_t n = 0;
    for (auto& [key, slot] : Cache()) n += slot->data ? 1 : 0;
    return n;
}

// The first use of Workers starts the threads, so even this query can create the pool.
size_t Assets::WorkerCount() { return Workers().size(); }

void Assets::Clear() {
    for (auto& [key, slot] : Cache()) {
        if (auto job = slot->pending) {
            // Runs the job here if no worker has claimed it. Its result is discarded and finish is
            // not called.
            WaitFor(*job);
            slot->pending = nullptr;
        }
        slot->data = nullptr;
    }
    Cache().clear();
}

void Assets::Poll(AssetRequestBase::State& state) {
    if (state.done) return;
    bool all = true;
    for (auto& part : state.parts) {
        if (!part.job) continue;
        // The acquire load pairs with the release store in RunJob, making the job's result and
        // error visible here.
        if (!part.job->finished.load(std::memory_order_acquire)) {
            all = false;
            continue;
        }
        HandOver(*part.slot, part.job);
        // Keeps the first failure in part order among those found in a poll; later ones do not
        // overwrite it.
        if (part.job->error && state.error.empty()) {
            std::lock_guard lock(part.job->mutex);
            state.error = ErrorText(part.job->error);
        }
        // A null job marks the part as handed over and counts as full progress; the slot stays for
        // result() to use.
        part.job = nullptr;
    }
    state.done = all;
}

// AssetRequestBase ----------------------------------------------------------------------------

bool AssetRequestBase::isDone() const {
    if (!state) return true;
    Assets::Poll(*state);
    return state->done;
}

float AssetRequestBase::progress() const {
    if (isDone()) return 1.0f;
    float sum = 0.0f;
    // With one part handed over and another at 0.5 this gives (1 + 0.5) / 2 = 0.75. The division
    // is sound because a request without parts is created done and returned above.
    for (auto& part : state->parts) sum += part.job ? part.job->progress.load() : 1.0f;
    return std::min(0.99f, sum / static_cast<float>(state->parts.size()));
}

bool AssetRequestBase::failed() const { return !state || (isDone() && !state->error.empty()); }

const std::string& AssetRequestBase::error() const {
    static const std::string none = "empty request";
    if (!state) return none;
    // Polls first so a load that has just finished shows its error. With several parts, the text
    // can be set before the whole request is done.
    isDone();
    return state->error;
}

const std::string& AssetRequestBase::path() const {
    static const std::string none;
    return state ? state->path : none;
}

}  // namespace engine
