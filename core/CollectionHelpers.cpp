/*
 * Implements the lookups that never fail outward: each one asks the collection or value for an
 * optional answer and turns an empty answer into False.
 */
#include "core/CollectionHelpers.h"

namespace CollectionHelpers {

bool TryGetCollectionItem(const QString& key, const KeyedCollection& collection, QString& out)
{
    const std::optional<Value> item = collection.Item(key);
    if (!item)
        return false;
    if (const std::optional<QString> text = item->TryText())
        out = *text;
    return true;
}

bool IsArrayDimensioned(const Value& value)
{
    const ValueArray* array = value.Array();
    return array && array->Dimensioned && array->LowerBound >= 0;
}

bool IsNothing(const ObjectRef& objReference)
{
    return objReference.IsNothing();
}

bool IsNothing(const Value& objReference)
{
    // The empty check comes first, because an empty value holds no object to ask about.
    if (objReference.IsEmpty())
        return true;
    const ObjectRef* ref = objReference.Object();
    return ref && ref->IsNothing();
}

} // namespace CollectionHelpers
