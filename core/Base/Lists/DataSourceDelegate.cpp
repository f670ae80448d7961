/*
 * Defines the delegate interface's virtual destructor out of line, anchoring its vtable here.
 */
#include "Base/Lists/DataSourceDelegate.h"

namespace orvanta {

DataSourceDelegate::~DataSourceDelegate() = default;

} // namespace orvanta
