// The binding state that a connection shares with the copies that borrow its
// binding (the remote database channel of a database pool, copies made with
// operator=): which binding it holds now (a run-time handle or a tunnel
// binding id, and which of the two), whether its owner still lives, and the
// server certificate the user accepted for it.  Copies read it at every
// call, so a reconnection of the owner reaches them and a deleted owner
// leaves them unbound instead of pointing at freed memory.
#pragma once

#include <mutex>

#include "platform/http_client.h"

struct CRpcBindingSlot {
    enum Kind : int { kNone = 0, kRuntime = 1, kTunnel = 2 };
    struct Held {
        void* handle = nullptr;
        Kind kind = kNone;
    };

    Held Get() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return {handle, kind};
    }
    // Puts `next` in place and answers what was held before.
    Held Exchange(Held next)
    {
        std::lock_guard<std::mutex> lock(mutex);
        Held old{handle, kind};
        handle = next.handle;
        kind = next.handle ? next.kind : kNone;
        return old;
    }
    bool OwnerGone() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ownerGone;
    }
    void SetOwnerGone()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ownerGone = true;
        handle = nullptr;
        kind = kNone;
    }
    HttpCertificatePin Pin() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pin;
    }
    void SetPin(const HttpCertificatePin& p)
    {
        std::lock_guard<std::mutex> lock(mutex);
        pin = p;
    }

private:
    mutable std::mutex mutex;
    void* handle = nullptr;
    Kind kind = kNone;
    bool ownerGone = false;
    HttpCertificatePin pin;
};
