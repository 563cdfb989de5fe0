// Handles as validated IDs: a non-zero 32-bit value made of a slot (bits 0-19), a generation (bits 20-27,
// 1...255, advanced whenever the slot is freed) and a kind (bits 28-31). Looking a handle up checks all
// three, so a stale handle or one of another kind finds nothing instead of a wrong object.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

using HANDLE = uint32_t;

enum class THandleKind : uint32_t {
    hkNone = 0, hkWindow = 1, hkDC = 2, hkBitmap = 3, hkRegion = 4, hkFont = 5, hkPen = 6, hkBrush = 7,
    hkIcon = 8, hkCursor = 9, hkImageList = 10, hkMonitor = 11, hkTimer = 12
};

inline THandleKind HandleKind(HANDLE h) { return static_cast<THandleKind>(h >> 28); }

// A thread-safe table of objects of one kind. Objects are shared: a lookup keeps its object alive while
// the caller uses it, even when another thread removes the handle meanwhile.
template <class T>
class THandleTable {
public:
    static constexpr uint32_t MaxSlots = 1u << 20;

    explicit THandleTable(THandleKind kind) : FKind(static_cast<uint32_t>(kind)) {}

    // Returns 0 when the table is full.
    HANDLE Add(std::shared_ptr<T> obj)
    {
        std::lock_guard<std::mutex> guard(FLock);
        uint32_t slot;
        if (!FFree.empty()) {
            slot = FFree.back();
            FFree.pop_back();
        } else {
            if (FSlots.size() >= MaxSlots)
                return 0;
            slot = static_cast<uint32_t>(FSlots.size());
            FSlots.push_back(Slot{});
            FCount = static_cast<uint32_t>(FSlots.size());
        }
        FSlots[slot].Obj = std::move(obj);
        FSlots[slot].Live = Encode(slot, FSlots[slot].Gen);
        return FSlots[slot].Live;
    }

    std::shared_ptr<T> Get(HANDLE h) const
    {
        std::lock_guard<std::mutex> guard(FLock);
        const Slot* s = Find(h);
        return s ? s->Obj : nullptr;
    }

    bool Valid(HANDLE h) const { return Get(h) != nullptr; }

    // The object without locking or sharing it: only for the one thread that adds and removes this
    // table's objects (it cannot race with itself). The pointer stays valid until that thread removes it.
    T* GetOwned(HANDLE h) const noexcept
    {
        // One compare checks kind, slot and generation; a free slot's Live is 0 and its object null.
        const uint32_t slot = h & 0xFFFFF;
        return slot < FCount && FSlots[slot].Live == h ? FSlots[slot].Obj.get() : nullptr;
    }

    // Frees the slot and returns its object (null for an invalid handle).
    std::shared_ptr<T> Remove(HANDLE h)
    {
        std::lock_guard<std::mutex> guard(FLock);
        Slot* s = const_cast<Slot*>(Find(h));
        if (!s)
            return nullptr;
        std::shared_ptr<T> obj = std::move(s->Obj);
        s->Obj.reset();
        s->Live = 0;
        s->Gen = static_cast<uint8_t>(s->Gen == 255 ? 1 : s->Gen + 1);
        FFree.push_back(h & 0xFFFFF);
        return obj;
    }

    // Calls fn(handle, object) for every live object, under the table's lock (fn must not use the table).
    template <class F>
    void ForEach(F&& fn) const
    {
        std::lock_guard<std::mutex> guard(FLock);
        for (uint32_t i = 0; i < FSlots.size(); ++i)
            if (FSlots[i].Obj)
                fn(Encode(i, FSlots[i].Gen), FSlots[i].Obj);
    }

private:
    struct Slot {
        std::shared_ptr<T> Obj;
        HANDLE Live = 0;   // the slot's handle while it holds an object, else 0
        uint8_t Gen = 1;
    };

    HANDLE Encode(uint32_t slot, uint8_t gen) const { return (FKind << 28) | (uint32_t(gen) << 20) | slot; }

    const Slot* Find(HANDLE h) const noexcept
    {
        if ((h >> 28) != FKind)
            return nullptr;
        uint32_t slot = h & 0xFFFFF;
        uint32_t gen = (h >> 20) & 0xFF;
        if (slot >= FCount || FSlots[slot].Gen != gen || !FSlots[slot].Obj)
            return nullptr;
        return &FSlots[slot];
    }

    uint32_t FKind;
    mutable std::mutex FLock;
    std::vector<Slot> FSlots;
    uint32_t FCount = 0;   // FSlots.size(), kept apart so a lookup needs no division
    std::vector<uint32_t> FFree;
};
