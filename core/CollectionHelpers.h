#pragma once
// Lookups in keyed collections, arrays, object references and control arrays that never fail
// outward: a missing item or a value of the wrong kind gives a plain answer instead.

#include "core/ControlArray.h"
#include "core/KeyedCollection.h"
#include "core/Value.h"

#include <QString>
#include <QtGlobal>

namespace CollectionHelpers {

// True when the collection holds an item under the key; `out` then receives the item as text.
// An item that has no text (an array or an object) leaves `out` unchanged but still gives True,
// because the key is there. False, with `out` unchanged, when the key is absent.
bool TryGetCollectionItem(const QString& key, const KeyedCollection& collection, QString& out);

// True for an array that has been sized and whose lower bound is 0 or more; False for an array
// never sized, one with a negative lower bound, and for any value that is not an array.
bool IsArrayDimensioned(const Value& value);

// True when the reference refers to no object.
bool IsNothing(const ObjectRef& objReference);
// A value refers to no object when it holds an empty object reference, or nothing at all (a value
// never given an object). Numbers, texts, dates and arrays are not references: False.
bool IsNothing(const Value& objReference);
// Raw and smart pointers, QPointer and the like.
template <class P>
    requires requires(const P& p) { p == nullptr; }
bool IsNothing(const P& objReference)
{
    return objReference == nullptr;
}

// True when the element with that index is loaded and the index is above 0. Element 0 always
// counts as absent: it is the template element a control array is built from, never a live one.
template <class T>
bool ControlArrayItemExists(const ControlArray<T>& controls, qint16 index)
{
    return index > 0 && controls.IsLoaded(index);
}

} // namespace CollectionHelpers
