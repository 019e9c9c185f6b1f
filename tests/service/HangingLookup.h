#pragma once

// Name lookups that hang until the test lets them go, on any machine: the
// test program puts its own getaddrinfo before the C library's, and a lookup
// of kHost waits there (on the resolver's own thread) until released, then
// fails as a name not found. Every other name is looked up as usual.
namespace hanginglookup {

inline constexpr const char* kHost = "lookup-hangs.test";

// How many lookups of kHost wait now.
int held();
// Waits until `count` lookups of kHost wait, at most `timeoutMs`.
bool waitUntilHeld(int count, int timeoutMs = 20000);
// Lets every waiting lookup of kHost fail now, and waits (at most
// `timeoutMs`) until none is left inside.
bool releaseAll(int timeoutMs = 20000);

// While one lives, lookups held longer than `timeoutMs` are let go on their
// own: a fault that waits for a lookup to end then fails its test instead of
// hanging it. Whether it had to is `fired()`.
class Backstop {
public:
    explicit Backstop(int timeoutMs = 10000);
    ~Backstop();
    Backstop(const Backstop&) = delete;
    Backstop& operator=(const Backstop&) = delete;
    bool fired() const;

private:
    struct Private;
    Private* d;
};

} // namespace hanginglookup
