#include "uSharedText.h"

#include <QSet>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// An entry in the table of kept texts, found by its characters. The table
// holds only the entry: its text is where the entry has it.
struct TKeptKey
{
    TSharedText::TEntry *entry;
    bool operator==(const TKeptKey &other) const { return entry->text == other.entry->text; }
};

size_t qHash(const TKeptKey &key, size_t seed)
{
    return qHash(QStringView(key.entry->text), seed);
}

// Every text held, by its characters. An entry whose last holder let go is
// never taken again: it leaves the table as soon as that holder gets the lock.
struct TKeptTexts
{
    std::mutex guard;
    QSet<TKeptKey> byText;

    // The entry kept for `text`, or the end.
    QSet<TKeptKey>::iterator Find(const QString &text)
    {
        // A stand-in entry over the same characters, made without a copy.
        TSharedText::TEntry probe(QString::fromRawData(text.constData(), text.size()));
        return byText.find(TKeptKey{&probe});
    }

    // Entries are made and freed under the lock, in blocks of their own:
    // one made alone costs half as much again in the allocator's bookkeeping,
    // and most texts of a file (links, batch names) have an entry each.
    TSharedText::TEntry *Make(const QString &text)
    {
        void *room = freed;
        if (room) {
            freed = *static_cast<void **>(room);
        } else {
            if (blocks.empty() || usedInLast == kBlock) {
                blocks.push_back(std::make_unique<TRoom[]>(kBlock));
                usedInLast = 0;
            }
            room = &blocks.back()[usedInLast++];
        }
        return new (room) TSharedText::TEntry(text);
    }
    void Free(TSharedText::TEntry *entry)
    {
        entry->~TEntry();
        *reinterpret_cast<void **>(entry) = freed;
        freed = entry;
    }

private:
    struct TRoom
    {
        alignas(TSharedText::TEntry) std::byte bytes[sizeof(TSharedText::TEntry)];
    };
    static constexpr size_t kBlock = 512;
    std::vector<std::unique_ptr<TRoom[]>> blocks;
    size_t usedInLast = 0;
    // Rooms of entries freed, each holding the next one's place.
    void *freed = nullptr;
};

TKeptTexts &Kept()
{
    // Never destroyed: texts may be held by objects that outlive every static.
    static auto *kept = new TKeptTexts;
    return *kept;
}

constexpr size_t kRecentSlots = 256;

thread_local TSharedText::TRecentTexts *t_recent = nullptr;

} // namespace

// A string given lately, and the kept text it was given as. The string is
// held: while it is, no other characters can lie where it lies, so a string
// at the same place and of the same length is the same text.
struct TSharedText::TRecentTexts::TSlot
{
    QString given;
    TSharedText held;
};

TSharedText::TRecentTexts::TRecentTexts() : m_slots(new TSlot[kRecentSlots]), m_outer(t_recent)
{
    t_recent = this;
}

TSharedText::TRecentTexts::~TRecentTexts()
{
    t_recent = m_outer;
}

TSharedText &TSharedText::operator=(const TSharedText &other)
{
    if (m_entry != other.m_entry) {
        TEntry *old = m_entry;
        m_entry = other.m_entry;
        Retain();
        TSharedText released;
        released.m_entry = old;
    }
    return *this;
}

TSharedText &TSharedText::operator=(TSharedText &&other) noexcept
{
    if (this != &other) {
        Release();
        m_entry = other.m_entry;
        other.m_entry = nullptr;
    }
    return *this;
}

void TSharedText::Assign(const QString &text)
{
    // A default worked out again is mostly the text held already.
    if (m_entry && !text.isNull() && text.size() == m_entry->text.size() &&
        (text.constData() == m_entry->text.constData() || text == m_entry->text))
        return;
    TRecentTexts::TSlot *slot = nullptr;
    if (t_recent && !text.isNull()) {
        const quintptr at = quintptr(text.constData());
        slot = &t_recent->m_slots[((at >> 4) ^ (at >> 12) ^ quintptr(text.size())) % kRecentSlots];
        if (TEntry *recent = slot->held.m_entry;
            recent && slot->given.constData() == text.constData() && slot->given.size() == text.size()) {
            recent->holders.fetch_add(1, std::memory_order_relaxed);
            Release();
            m_entry = recent;
            return;
        }
        // Only a string that owns its characters keeps them where they lie.
        if (text.capacity() == 0)
            slot = nullptr;
    }
    TEntry *entry = nullptr;
    if (!text.isNull()) {
        TKeptTexts &kept = Kept();
        const std::lock_guard<std::mutex> lock(kept.guard);
        const auto known = kept.Find(text);
        if (known != kept.byText.end()) {
            // Taken only while it still has a holder; a text let go is
            // replaced, and its last holder deletes it.
            TEntry *found = known->entry;
            qsizetype holders = found->holders.load(std::memory_order_relaxed);
            while (holders > 0 && !found->holders.compare_exchange_weak(holders, holders + 1))
                ;
            if (holders > 0)
                entry = found;
            else
                kept.byText.erase(known);
        }
        if (!entry) {
            entry = kept.Make(text);
            kept.byText.insert(TKeptKey{entry});
        }
    }
    Release();
    m_entry = entry;
    if (slot) {
        slot->given = text;
        slot->held = *this;
    }
}

void TSharedText::Retain()
{
    if (m_entry)
        m_entry->holders.fetch_add(1, std::memory_order_relaxed);
}

void TSharedText::Release()
{
    TEntry *entry = m_entry;
    m_entry = nullptr;
    if (!entry || entry->holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    TKeptTexts &kept = Kept();
    const std::lock_guard<std::mutex> lock(kept.guard);
    const auto known = kept.byText.find(TKeptKey{entry});
    if (known != kept.byText.end() && known->entry == entry)
        kept.byText.erase(known);
    kept.Free(entry);
}

qsizetype TSharedText::KeptCount()
{
    TKeptTexts &kept = Kept();
    const std::lock_guard<std::mutex> lock(kept.guard);
    return kept.byText.size();
}
