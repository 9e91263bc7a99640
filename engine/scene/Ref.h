/*
 * Lets code hold pointers to engine objects that read as null once the object is gone. An Object
 * and its Refs share one heap LifeToken; the destructor marks it dead, and the last holder to
 * release it deletes it. With two Refs the count is 3, drops to 2 when the object dies, and
 * reaches 0 with the second Ref. The counts are plain integers, so objects and their Refs must
 * stay on one thread.
 */
#pragma once
#include <cstdint>
#include <type_traits>

namespace meadow {

// Shared by an object and every Ref to it; outlives the object so a stale Ref can tell.
struct LifeToken {
    std::uint32_t refs = 1;
    bool alive = true;

    static LifeToken* Make() { return new LifeToken(); }
    void Retain() { ++refs; }
    void Release() {
        if (--refs == 0) delete this;
    }
};

// Base of everything a Ref can point at (game objects, transforms, components).
class Object {
public:
    Object() : _token(LifeToken::Make()) {}
    virtual ~Object() {
        // Marked dead before the release, which may delete the token. Derived destructors have
        // already run here, so a Ref still resolves during them.
        _token->alive = false;
        _token->Release();
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    LifeToken* lifeToken() const { return _token; }
    bool alive() const { return _token->alive; }
    std::uint32_t instanceId() const { return _instanceId; }

protected:
    // A transform shares its object's token, so both die together.
    void ShareToken(LifeToken* token) {
        // Retained before the old one is let go, so passing the token already held cannot free it.
        token->Retain();
        _token->Release();
        _token = token;
    }

private:
    LifeToken* _token;
    std::uint32_t _instanceId = NextInstanceId();
    static std::uint32_t NextInstanceId() {
        static std::uint32_t next = 0;
        return ++next;
    }
};

// A reference that tests as none once its object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    Ref(const Ref& o) { Reset(o.get()); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) {
        Reset(o.get());
    }
    // Takes over the count held by the other Ref, which is left empty, so the token's count does
    // not change.
    Ref(Ref&& o) noexcept : _ptr(o._ptr), _token(o._token) {
        o._ptr = nullptr;
        o._token = nullptr;
    }
    Ref& operator=(const Ref& o) {
        if (this != &o) Reset(o.get());
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            Drop();
            _ptr = o._ptr;
            _token = o._token;
            o._ptr = nullptr;
            o._token = nullptr;
        }
        return *this;
    }
    Ref& operator=(T* p) {
        Reset(p);
        return *this;
    }
    ~Ref() { Drop(); }

    // The token is read first, since _ptr may dangle once the object is gone. The -> and *
    // operators go through here, so test the Ref before using them.
    T* get() const { return _token && _token->alive ? _ptr : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    void Reset(T* p) {
        LifeToken* t = p ? static_cast<const Object*>(p)->lifeToken() : nullptr;
        if (t) t->Retain();
        Drop();
        _ptr = p;
        _token = t;
    }
    void Drop() {
        if (_token) _token->Release();
        _token = nullptr;
        _ptr = nullptr;
    }
    T* _ptr = nullptr;
    LifeToken* _token = nullptr;
};

} // namespace meadow
