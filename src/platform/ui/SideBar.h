#pragma once

#include <QIcon>
#include <QList>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

class QVBoxLayout;

namespace platform {

// One entry of a side-bar group: caption, icon, hint (tool tip), enabled and visible state,
// and QToolButton's clicked() signal.
class SideBarItem : public QToolButton {
    Q_OBJECT
public:
    explicit SideBarItem(const QString& caption, const QIcon& icon = {}, QWidget* parent = nullptr);
    QString caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    QString hint() const { return toolTip(); }
    void setHint(const QString& hint) { setToolTip(hint); }
};

// A collapsible group: a header button with caption and icon that shows or hides the group's items.
class SideBarGroup : public QWidget {
    Q_OBJECT
public:
    explicit SideBarGroup(const QString& caption = {}, QWidget* parent = nullptr);

    QString caption() const;
    void setCaption(const QString& caption);
    void setIcon(const QIcon& icon);

    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    void setExpanded(bool expanded) { setCollapsed(!expanded); }
    void toggle() { setCollapsed(!m_collapsed); }

    SideBarItem* addItem(const QString& caption, const QIcon& icon = {}, const QString& objectName = {});
    int itemCount() const { return int(m_items.size()); }
    SideBarItem* item(int index) const { return m_items.value(index); }
    QToolButton* header() const { return m_header; }

Q_SIGNALS:
    void collapsedChanged(bool collapsed);
    void itemClicked(int index);

private:
    void updateArrow();

    QToolButton* m_header;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    QList<SideBarItem*> m_items;
    bool m_collapsed = false;
};

// The side bar: groups stacked from the top, and groups aligned to the bottom, in a scroll area.
class SideBar : public QScrollArea {
    Q_OBJECT
public:
    explicit SideBar(QWidget* parent = nullptr);

    // Takes the group over; bottom groups stack upwards in the order added below the top ones.
    void addGroup(SideBarGroup* group, bool alignBottom = false);
    SideBarGroup* addGroup(const QString& caption, const QString& objectName = {}, bool alignBottom = false);
    const QList<SideBarGroup*>& groups() const { return m_groups; }

private:
    QWidget* m_content;
    QVBoxLayout* m_layout;
    int m_topCount = 0;
    QList<SideBarGroup*> m_groups;
};

}  // namespace platform
