// CObject with run-time class information: the base of the system's classes.
// A class declares its class record with DECLARE_DYNAMIC (or DECLARE_DYNCREATE
// when it can be made from its record) and defines it with the matching
// IMPLEMENT_ macro; IsKindOf walks the chain of base records.
#pragma once

#include "platform/export.h"

class CObject;
class CArchive;
class CDumpContext;

// An aggregate that the IMPLEMENT_ macros fill by position, so a change in the order of the fields
// must be made in their initializers too. Records are compared by address, not by name.
struct ZAV_API CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    unsigned m_wSchema;
    // Null for a class that cannot be made from its record; otherwise it returns a new object that
    // the caller must delete.
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class ZAV_API CObject {
public:
    static const CRuntimeClass classCObject;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive&) {}
    virtual void AssertValid() const {}
    virtual void Dump(CDumpContext&) const {}

    // Starts from the virtual GetRuntimeClass, so it answers for the object's dynamic type even
    // through a base pointer.
    bool IsKindOf(const CRuntimeClass* cls) const;

protected:
    // Protected, so that only derived classes can construct or copy the base part.
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Pastes the name into the member's name: RUNTIME_CLASS(CObject) becomes (&CObject::classCObject).
// The argument must therefore be a plain class name without a namespace.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// The access stays public for the members that follow the macro.
#define DECLARE_DYNAMIC(class_name)                                   \
public:                                                               \
    static const CRuntimeClass class##class_name;                    \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                 \
    DECLARE_DYNAMIC(class_name)                                       \
    static CObject* CreateObject();

// Stores only the address of the base's record, so it does not matter which source file's records
// are initialized first.
#define IMPLEMENT_RUNTIMECLASS_(class_name, base_name, creator)               \
    const CRuntimeClass class_name::class##class_name = {                     \
        #class_name, static_cast<int>(sizeof(class_name)), 0xFFFF, creator,   \
        RUNTIME_CLASS(base_name)};                                            \
    const CRuntimeClass* class_name::GetRuntimeClass() const                  \
    {                                                                         \
        return RUNTIME_CLASS(class_name);                                     \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_name, nullptr)

// The class needs a default constructor, since the creator calls new without arguments.
#define IMPLEMENT_DYNCREATE(class_name, base_name)                              \
    CObject* class_name::CreateObject() { return new class_name; }            \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_name, class_name::CreateObject)
