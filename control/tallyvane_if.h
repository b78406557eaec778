#pragma once
// The control's C++ face: IITallyvane_IF has one virtual per entry of the member table (methods by their name,
// properties as get_<Name> and put_<Name>), in/out arguments as references. Text is UTF-8 in std::string. A failure
// that escapes a member's form operation reaches the caller as the exception it is (a std::exception).
//
// TITallyvane_IF is the control object: it owns the hidden control form and carries every member out as one call
// of the form. Creating one queues the deferred what's-new check on the application's event queue; it needs the
// application (a QApplication) to exist.

#include "control/member_table.h"

#include <cstdint>
#include <memory>
#include <string>

#define TV_CXX_IN_LONG int32_t
#define TV_CXX_IN_DOUBLE double
#define TV_CXX_IN_BOOL bool
#define TV_CXX_IN_TEXT const std::string &
#define TV_CXX_IN_COLOR uint32_t
#define TV_CXX_INOUT_LONG int32_t &
#define TV_CXX_INOUT_DOUBLE double &
#define TV_CXX_INOUT_BOOL bool &
#define TV_CXX_INOUT_TEXT std::string &
#define TV_CXX_INOUT_COLOR uint32_t &
#define TV_CXX_RESULT_VOID void
#define TV_CXX_RESULT_LONG int32_t
#define TV_CXX_RESULT_DOUBLE double
#define TV_CXX_RESULT_BOOL bool
#define TV_CXX_RESULT_TEXT std::string
#define TV_CXX_RESULT_COLOR uint32_t

#define TV_CXX_PARAM(i, type, dir, name) TV_SEP_##i TV_CXX_##dir##_##type name
#define TV_CXX_SIGNATURE(kind, name, result, n, args)                                                                \
    TV_CXX_RESULT_##result TV_ENTRY_NAME_##kind(name)(TV_EACH_ARG(TV_CXX_PARAM, n, args))
#define TV_CXX_DECLARE_PURE(dispid, kind, name, result, n, args) virtual TV_CXX_SIGNATURE(kind, name, result, n, args) = 0;
#define TV_CXX_DECLARE_OVERRIDE(dispid, kind, name, result, n, args) TV_CXX_SIGNATURE(kind, name, result, n, args) override;

class TTallyvane_IF_Adv;

class __attribute__((visibility("default"))) IITallyvane_IF
{
public:
    virtual ~IITallyvane_IF();
    TV_MEMBERS(TV_CXX_DECLARE_PURE)
};

class __attribute__((visibility("default"))) TITallyvane_IF : public IITallyvane_IF
{
public:
    TITallyvane_IF();
    ~TITallyvane_IF() override;
    TITallyvane_IF(const TITallyvane_IF &) = delete;
    TITallyvane_IF &operator=(const TITallyvane_IF &) = delete;

    TV_MEMBERS(TV_CXX_DECLARE_OVERRIDE)

    // The control form the members are carried out on.
    TTallyvane_IF_Adv &ControlForm() const { return *FControlForm; }

    // DefaultData for a caller whose text is known to be well-formed UTF-8 (the C interface checks every text it is
    // given): the put takes the bytes over without copying or checking them again, and the get answers the bytes
    // kept as they are, null when the text is not kept as bytes (get_DefaultData makes it then).
    void PutDefaultDataUtf8(std::string &&Value);
    std::shared_ptr<const std::string> DefaultDataUtf8() const;

private:
    // Queues the deferred what's-new check after the current event, without delay.
    void InitializeControl();

    std::unique_ptr<TTallyvane_IF_Adv> FControlForm;
};
