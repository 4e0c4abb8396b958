#include "platform/ui/SideBar.h"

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
    : QWidget(parent), header_(new QToolButton(this)), body_(new QWidget(this)), bodyLayout_(new QVBoxLayout(body_))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_->setObjectName(QStringLiteral("header"));
    header_->setText(caption);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setAutoRaise(true);
    QFont bold = header_->font();
    bold.setBold(true);
    header_->setFont(bold);
    connect(header_, &QToolButton::clicked, this, &SideBarGroup::toggle);

    bodyLayout_->setContentsMargins(8, 2, 2, 4);
    bodyLayout_->setSpacing(1);
    layout->addWidget(header_);
    layout->addWidget(body_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    updateArrow();
}

QString SideBarGroup::caption() const
{
    return header_->text();
}

void SideBarGroup::setCaption(const QString& caption)
{
    header_->setText(caption);
}

void SideBarGroup::setIcon(const QIcon& icon)
{
    header_->setIcon(icon);
    updateArrow();
}

void SideBarGroup::setCollapsed(bool collapsed)
{
    if (collapsed == collapsed_)
        return;
    collapsed_ = collapsed;
    body_->setVisible(!collapsed_);
    updateArrow();
    Q_EMIT collapsedChanged(collapsed_);
}

void SideBarGroup::updateArrow()
{
    // Without an icon of its own the header shows which way it will fold.
    if (header_->icon().isNull())
        header_->setArrowType(collapsed_ ? Qt::RightArrow : Qt::DownArrow);
    else
        header_->setArrowType(Qt::NoArrow);
}

SideBarItem* SideBarGroup::addItem(const QString& caption, const QIcon& icon, const QString& objectName)
{
    auto* entry = new SideBarItem(caption, icon, body_);
    if (!objectName.isEmpty())
        entry->setObjectName(objectName);
    const int index = int(items_.size());
    items_.append(entry);
    bodyLayout_->addWidget(entry);
    connect(entry, &QToolButton::clicked, this, [this, index] { Q_EMIT itemClicked(index); });
    return entry;
}

SideBar::SideBar(QWidget* parent) : QScrollArea(parent), content_(new QWidget), layout_(new QVBoxLayout(content_))
{
    layout_->setContentsMargins(2, 2, 2, 2);
    layout_->setSpacing(4);
    layout_->addStretch(1);
    setWidget(content_);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SideBar::addGroup(SideBarGroup* group, bool alignBottom)
{
    group->setParent(content_);
    if (alignBottom) {
        layout_->addWidget(group);
    } else {
        layout_->insertWidget(topCount_, group);
        ++topCount_;
    }
    groups_.append(group);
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
