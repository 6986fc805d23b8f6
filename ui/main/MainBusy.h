#pragma once

// The main window's Busy flag, shared by the window and its parts: true
// while the window itself changes the model or its controls. The change,
// selection and link handlers do nothing while it is set. An operation holds
// a TBusy::TClearing (Busy is clear afterwards) or, for the pastes and the
// diagram rebuild, a TBusy::TRestoring (Busy is as it was found), never both
// kinds for one operation. Set at creation; the first project page clears it.

class TBusy
{
public:
    TBusy() = default;
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

    bool IsSet() const { return m_set; }

    class TClearing
    {
    public:
        explicit TClearing(TBusy &busy) : m_busy(busy) { m_busy.m_set = true; }
        ~TClearing() { m_busy.m_set = false; }
        TClearing(const TClearing &) = delete;
        TClearing &operator=(const TClearing &) = delete;

    private:
        TBusy &m_busy;
    };

    class TRestoring
    {
    public:
        explicit TRestoring(TBusy &busy) : m_busy(busy), m_was(busy.m_set) { m_busy.m_set = true; }
        ~TRestoring() { m_busy.m_set = m_was; }
        TRestoring(const TRestoring &) = delete;
        TRestoring &operator=(const TRestoring &) = delete;

    private:
        TBusy &m_busy;
        bool m_was;
    };

private:
    bool m_set = true;
};
