#include "kit/PopoverOwner.h"

#include <QCoreApplication>
#include <QPointer>

namespace orvanta {

namespace {

QPointer<QObject> g_owner;

} // namespace

PopoverOwner::PopoverOwner()
{
    m_object.setObjectName(QStringLiteral("popoverOwner"));
    g_owner = &m_object;
}

PopoverOwner::~PopoverOwner()
{
    // Cleared first, so that a pop-over made while these go is not handed to
    // an owner that is being destroyed.
    g_owner = nullptr;
}

QObject *PopoverOwner::object()
{
    return g_owner.data();
}

QObject *PopoverOwner::parentFor(QObject *parent)
{
    if (parent && parent == QCoreApplication::instance() && g_owner)
        return g_owner.data();
    return parent;
}

} // namespace orvanta
