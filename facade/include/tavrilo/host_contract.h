// The host contract of the facade: events with subscription tokens, property-change and
// collection-change arguments, observable lists, and the message-carrying exception base.
// Every notification is delivered synchronously, on the caller's thread, before the call
// that raised it returns. Handlers may call back into the library while they run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Exported only while the library itself is built (it hides everything else). A host of
// the DLL imports; a host of the static core (TAVRILO_STATIC) links the symbols directly.
#if defined(_WIN32)
#if defined(TAVRILO_BUILDING)
#define TAVRILO_API __declspec(dllexport)
#elif defined(TAVRILO_STATIC)
#define TAVRILO_API
#else
#define TAVRILO_API __declspec(dllimport)
#endif
#elif defined(TAVRILO_BUILDING)
#define TAVRILO_API __attribute__((visibility("default")))
#else
#define TAVRILO_API
#endif

namespace Velmora {

// Identifies one subscription; pass it back to unsubscribe. A default token names none.
class event_token {
  public:
    event_token() = default;
    explicit event_token(std::uint64_t id_val) : id(id_val) {}
    std::uint64_t value() const { return id; }
    explicit operator bool() const { return id != 0; }
    friend bool operator==(event_token a, event_token b) { return a.id == b.id; }

  private:
    std::uint64_t id = 0;
};

// A list of handlers. Raising calls every handler subscribed when it starts and still
// subscribed when its turn comes, so handlers may subscribe or unsubscribe others (or
// themselves) while it runs.
template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    // Subscribers belong to one object: a copy starts with none.
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }

    event_token subscribe(Handler handler) {
        auto entry = std::make_shared<Entry>();
        entry->id = ++last_id;
        entry->handler = std::move(handler);
        entries.push_back(entry);
        return event_token(entry->id);
    }

    // Returns false when the token names no current subscription.
    bool unsubscribe(event_token token) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if ((*it)->id == token.value()) {
                (*it)->active = false;
                entries.erase(it);
                return true;
            }
        }
        return false;
    }

    void raise(Args... args) const {
        if (entries.empty()) return;
        const std::vector<std::shared_ptr<Entry>> snapshot = entries;
        for (const auto& entry : snapshot) {
            if (entry->active) entry->handler(args...);
        }
    }

    std::size_t size() const { return entries.size(); }

  private:
    struct Entry {
        std::uint64_t id = 0;
        Handler handler;
        bool active = true;
    };
    std::vector<std::shared_ptr<Entry>> entries;
    std::uint64_t last_id = 0;
};

class TAVRILO_API PropertyChangedEventArgs {
  public:
    explicit PropertyChangedEventArgs(std::u16string name) : property_name(std::move(name)) {}
    const std::u16string& PropertyName() const { return property_name; }

  private:
    std::u16string property_name;
};

enum class NotifyCollectionChangedAction { Add, Remove, Replace, Reset };

class TAVRILO_API NotifyCollectionChangedEventArgs {
  public:
    NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction action_val, int index_val)
        : action(action_val), index(index_val) {}
    NotifyCollectionChangedAction Action() const { return action; }
    // Position of the change; -1 for Reset.
    int Index() const { return index; }

  private:
    NotifyCollectionChangedAction action;
    int index;
};

// A list that tells its observers of every insertion, removal, replacement and reset.
// Observers may subscribe through a const reference: the finder's lists are read-only to
// the host, yet observable.
template <class T>
class ObservableCollection {
  public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using Handler = std::function<void(const NotifyCollectionChangedEventArgs&)>;

    ObservableCollection() = default;
    ObservableCollection(const ObservableCollection& other) : items(other.items) {}
    ObservableCollection& operator=(const ObservableCollection& other) {
        items = other.items;
        OnCollectionChanged(
            NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction::Reset, -1));
        return *this;
    }
    virtual ~ObservableCollection() = default;

    int Count() const { return static_cast<int>(items.size()); }
    // Throws std::out_of_range for a position outside the list.
    const T& operator[](int i) const { return items.at(checked(i, Count())); }
    const_iterator begin() const { return items.begin(); }
    const_iterator end() const { return items.end(); }
    // Position of the first item equal to `item`, or -1.
    int IndexOf(const T& item) const {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == item) return static_cast<int>(i);
        }
        return -1;
    }

    void Add(const T& item) {
        items.push_back(item);
        OnCollectionChanged(
            NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction::Add, Count() - 1));
    }
    void Add(T&& item) {
        items.push_back(std::move(item));
        OnCollectionChanged(
            NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction::Add, Count() - 1));
    }
    // 0 <= i <= Count(); otherwise std::out_of_range and nothing changes.
    void Insert(int i, T item) {
        items.insert(items.begin() + checked(i, Count() + 1), std::move(item));
        OnCollectionChanged(
            NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction::Add, i));
    }
    void RemoveAt(int i) {
        items.erase(items.begin() + checked(i, Count()));
        OnCollectionChanged(
            NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction::Remove, i));
    }
    void SetItem(int i, T item) {
        items[checked(i, Count())] = std::move(item);
        OnCollectionChanged(
            NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction::Replace, i));
    }
    void Clear() {
        items.clear();
        OnCollectionChanged(
            NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction::Reset, -1));
    }

    event_token CollectionChanged(Handler handler) const {
        return collection_changed.subscribe(std::move(handler));
    }
    void CollectionChanged(event_token token) const { collection_changed.unsubscribe(token); }

  protected:
    virtual void OnCollectionChanged(const NotifyCollectionChangedEventArgs& args) {
        collection_changed.raise(args);
    }

    // The items, for a list made on this one that keeps their storage in its own way; it
    // raises the notifications of what it changes.
    std::vector<T> items;

  private:
    static std::size_t checked(int i, int limit) {
        if (i < 0 || i >= limit) throw std::out_of_range("index out of range");
        return static_cast<std::size_t>(i);
    }

    mutable Event<const NotifyCollectionChangedEventArgs&> collection_changed;
};

// An observable list whose notifications can be held back while it is rebuilt; resuming
// raises one reset for the whole rebuild.
template <class T>
class ObservableCollectionEx : public ObservableCollection<T> {
  public:
    void SuppressNotifictions() { _suppressNotifications = true; }
    void ResumeNotifications() {
        _suppressNotifications = false;
        this->OnCollectionChanged(
            NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction::Reset, -1));
    }
    bool NotificationsSuppressed() const { return _suppressNotifications; }

  protected:
    void OnCollectionChanged(const NotifyCollectionChangedEventArgs& args) override {
        if (_suppressNotifications) return;
        ObservableCollection<T>::OnCollectionChanged(args);
    }

    bool _suppressNotifications = false;
};

// The facade's message-carrying exception: what() is UTF-8, Message() the wide text.
class TAVRILO_API Exception : public std::runtime_error {
  public:
    explicit Exception(const std::u16string& message);
    const std::u16string& Message() const { return message_text; }

  private:
    std::u16string message_text;
};

// The catalogue could not be read when the library was first needed; the message is the
// reader's (for instance "expected <"). A later call tries again.
class TAVRILO_API LibraryLoadException : public Exception {
  public:
    explicit LibraryLoadException(const std::u16string& message, std::string path = {})
        : Exception(message), catalogue_path(std::move(path)) {}
    // The file the library tried to read, as the file system names it.
    const std::string& CataloguePath() const { return catalogue_path; }

  private:
    std::string catalogue_path;
};

// The one process-wide lock that every call into the library takes, for as long as the call
// runs. It is recursive, so a handler may call back into the library on its own thread.
// A host holds it to read a finder's lists, or the rules in them, while another thread may
// drive that same finder, or to make several calls one step (for instance SetGuitar and a
// Search that must see that instrument). A handler must not wait for another thread that
// calls the library: that thread waits for the lock the handler's caller holds.
//
// A LibraryLock holds it from construction to destruction, on the thread that made it. It
// is neither copied nor moved (a held lock has one owner), and the lock itself lives in the
// library, so hosts depend on no standard lock type.
class TAVRILO_API LibraryLock {
  public:
    LibraryLock();
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;
};

// `const auto lock = library_lock();` holds the lock to the end of the scope.
[[nodiscard]] TAVRILO_API LibraryLock library_lock();

// UTF-8 and UTF-16 conversions the facade and its hosts use at their edges. Invalid input
// becomes U+FFFD rather than failing.
TAVRILO_API std::string to_utf8(const std::u16string& text);
TAVRILO_API std::u16string from_utf8(const std::string& text);
// to_utf8 written at `out`, for a host that fills a buffer of its own with room for three
// bytes a unit; returns the end of what it wrote.
TAVRILO_API char* write_utf8(std::u16string_view text, char* out);

}  // namespace Velmora
