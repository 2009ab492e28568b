#pragma once

#include <QAccessible>
#include <QStringList>

namespace testing {

// The messages that the program announces to assistive technology while
// this lives (Qt 6.8 and later announce a message; before, the message takes
// the keyboard focus instead). Accessibility counts as active meanwhile, as
// with a screen reader.
class Announcements
{
public:
    Announcements()
    {
        s_current = this;
        QAccessible::setActive(true);
        m_previous = QAccessible::installUpdateHandler(&record);
    }
    ~Announcements()
    {
        QAccessible::installUpdateHandler(m_previous);
        s_current = nullptr;
    }
    Announcements(const Announcements &) = delete;
    Announcements &operator=(const Announcements &) = delete;

    const QStringList &messages() const { return m_messages; }

private:
    static void record(QAccessibleEvent *event)
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (s_current && event->type() == QAccessible::Announcement)
            s_current->m_messages.append(static_cast<QAccessibleAnnouncementEvent *>(event)->message());
#endif
        if (s_current && s_current->m_previous)
            s_current->m_previous(event);
    }

    static inline Announcements *s_current = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
    QStringList m_messages;
};

} // namespace testing
