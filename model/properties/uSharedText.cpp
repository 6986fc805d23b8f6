#include "uSharedText.h"

#include "uSharedText_p.h"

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
    TSharedText::TStore::TEntry *entry;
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

    // Entries are made and freed under the lock, in rooms that never move.
    TPlaceBook<TSharedText::TStore::TRooms> book{1};

    // The entry kept for `text`, or the end.
    QSet<TKeptKey>::iterator Find(const QString &text)
    {
        // A stand-in entry over the same characters, made without a copy.
        TSharedText::TStore::TEntry probe{QString::fromRawData(text.constData(), text.size())};
        return byText.find(TKeptKey{&probe});
    }
};

TKeptTexts &Kept()
{
    // Never destroyed: texts may be held by objects that outlive every static.
    static auto *kept = new TKeptTexts;
    return *kept;
}

// Place 0, the null text, lies here from the start; never destroyed, as
// the store is not.
union TFirstRooms
{
    constexpr TFirstRooms() : rooms{} {}
    ~TFirstRooms() {}
    TSharedText::TStore::TEntry rooms[TSharedText::TStore::kChunkSize];
};
constinit TFirstRooms g_firstRooms;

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

constinit TSharedText::TStore::TRooms TSharedText::TStore::s_rooms{{g_firstRooms.rooms}};

const QString &TSharedText::Text() const
{
    return TStore::Text(*this);
}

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
    if (m_place != other.m_place) {
        const quint32 old = m_place;
        m_place = other.m_place;
        Retain();
        TSharedText released;
        released.m_place = old;
    }
    return *this;
}

TSharedText &TSharedText::operator=(TSharedText &&other) noexcept
{
    if (this != &other) {
        Release();
        m_place = std::exchange(other.m_place, 0);
    }
    return *this;
}

void TSharedText::Assign(const QString &text)
{
    // A default worked out again is mostly the text held already.
    if (const QString &held = TStore::Text(*this); m_place && !text.isNull() && text.size() == held.size() &&
                                                   (text.constData() == held.constData() || text == held))
        return;
    TRecentTexts::TSlot *slot = nullptr;
    if (t_recent && !text.isNull()) {
        const quintptr at = quintptr(text.constData());
        slot = &t_recent->m_slots[((at >> 4) ^ (at >> 12) ^ quintptr(text.size())) % kRecentSlots];
        if (const quint32 recent = slot->held.m_place;
            recent && slot->given.constData() == text.constData() && slot->given.size() == text.size()) {
            TStore::s_rooms[recent].holders.fetch_add(1, std::memory_order_relaxed);
            Release();
            m_place = recent;
            return;
        }
        // Only a string that owns its characters keeps them where they lie.
        if (text.capacity() == 0)
            slot = nullptr;
    }
    quint32 place = 0;
    if (!text.isNull()) {
        TKeptTexts &kept = Kept();
        const std::lock_guard<std::mutex> lock(kept.guard);
        const auto known = kept.Find(text);
        if (known != kept.byText.end()) {
            // Taken only while it still has a holder; a text let go is
            // replaced, and its last holder deletes it.
            TStore::TEntry *found = known->entry;
            if (HoldIfHeld(found->holders))
                place = found->place;
            else
                kept.byText.erase(known);
        }
        if (!place) {
            place = kept.book.Take(TStore::s_rooms, "too many distinct texts");
            TStore::TEntry &entry = TStore::s_rooms[place];
            entry.text = text;
            entry.place = place;
            entry.holders.store(1, std::memory_order_relaxed);
            kept.byText.insert(TKeptKey{&entry});
        }
    }
    Release();
    m_place = place;
    if (slot) {
        slot->given = text;
        slot->held = *this;
    }
}

void TSharedText::Retain()
{
    if (m_place)
        TStore::s_rooms[m_place].holders.fetch_add(1, std::memory_order_relaxed);
}

void TSharedText::Release()
{
    const quint32 place = std::exchange(m_place, 0);
    if (!place)
        return;
    TStore::TEntry &entry = TStore::s_rooms[place];
    if (entry.holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    TKeptTexts &kept = Kept();
    const std::lock_guard<std::mutex> lock(kept.guard);
    const auto known = kept.byText.find(TKeptKey{&entry});
    if (known != kept.byText.end() && known->entry == &entry)
        kept.byText.erase(known);
    entry.text = QString();
    kept.book.Give(place);
}

qsizetype TSharedText::KeptCount()
{
    TKeptTexts &kept = Kept();
    const std::lock_guard<std::mutex> lock(kept.guard);
    return kept.book.Held();
}
