/*
 * Builds a scrollable side bar of collapsible groups whose entries are tool buttons. SideBar puts
 * each group into its content widget's vertical layout, top groups before a stretch and bottom
 * groups after it. A SideBarGroup stacks a bold header over a body widget; clicking the header
 * flips the collapsed flag, which hides the body and turns the arrow. Item clicks reach
 * itemClicked with the item's index.
 */
#include "platform/ui/SideBar.h"

#include "platform/ui/Mnemonics.h"

#include <QVBoxLayout>

namespace platform {

SideBarItem::SideBarItem(const QString& caption, const QIcon& icon, QWidget* parent) : QToolButton(parent)
{
    setText(caption);
    setIcon(icon);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

SideBarGroup::SideBarGroup(const QString& caption, QWidget* parent)
    : QWidget(parent), m_header(new QToolButton(this)), m_body(new QWidget(this)), m_bodyLayout(new QVBoxLayout(m_body))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header->setObjectName(QStringLiteral("header"));
    m_header->setText(caption);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setAutoRaise(true);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    connect(m_header, &QToolButton::clicked, this, &SideBarGroup::toggle);

    m_bodyLayout->setContentsMargins(8, 2, 2, 4);
    m_bodyLayout->setSpacing(1);
    layout->addWidget(m_header);
    layout->addWidget(m_body);
    keepsKeysWhileHidden(*m_body);  // folding the group away moves no other key
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Sets the first arrow: the group starts expanded, so it points down.
    updateArrow();
}

QString SideBarGroup::caption() const
{
    return m_header->text();
}

void SideBarGroup::setCaption(const QString& caption)
{
    m_header->setText(caption);
}

void SideBarGroup::setIcon(const QIcon& icon)
{
    m_header->setIcon(icon);
    // An icon takes the arrow's place; a null icon brings the arrow back.
    updateArrow();
}

void SideBarGroup::setCollapsed(bool collapsed)
{
    // Returning here keeps collapsedChanged from firing when nothing changes.
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    m_body->setVisible(!m_collapsed);
    updateArrow();
    Q_EMIT collapsedChanged(m_collapsed);
}

void SideBarGroup::updateArrow()
{
    // Without an icon of its own the header shows which way it will fold.
    if (m_header->icon().isNull())
        m_header->setArrowType(m_collapsed ? Qt::RightArrow : Qt::DownArrow);
    else
        m_header->setArrowType(Qt::NoArrow);
}

SideBarItem* SideBarGroup::addItem(const QString& caption, const QIcon& icon, const QString& objectName)
{
    auto* entry = new SideBarItem(caption, icon, m_body);
    if (!objectName.isEmpty())
        entry->setObjectName(objectName);
    // The index is the item's position when added: the third item gets 2, and itemClicked reports
    // that number.
    const int index = int(m_items.size());
    m_items.append(entry);
    m_bodyLayout->addWidget(entry);
    connect(entry, &QToolButton::clicked, this, [this, index] { Q_EMIT itemClicked(index); });
    return entry;
}

SideBar::SideBar(QWidget* parent) : QScrollArea(parent), m_content(new QWidget), m_layout(new QVBoxLayout(m_content))
{
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(4);
    // The stretch separates the two kinds: top groups go in before it, bottom groups after it.
    m_layout->addStretch(1);
    setWidget(m_content);
    // Lets the content follow the viewport's size, so the stretch takes the spare height.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SideBar::addGroup(SideBarGroup* group, bool alignBottom)
{
    group->setParent(m_content);
    if (alignBottom) {
        m_layout->addWidget(group);
    } else {
        // m_topCount is the stretch's current position: with two top groups it is 2, so a third
        // goes below them and above the stretch.
        m_layout->insertWidget(m_topCount, group);
        ++m_topCount;
    }
    m_groups.append(group);
}

SideBarGroup* SideBar::addGroup(const QString& caption, const QString& objectName, bool alignBottom)
{
    auto* group = new SideBarGroup(caption);
    if (!objectName.isEmpty())
        group->setObjectName(objectName);
    addGroup(group, alignBottom);
    return group;
}

}  // namespace platform
