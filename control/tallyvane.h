/* The control's C interface: what a host that loads libTallyvaneXL.so with dlopen calls.
 *
 * Plain C, no C++ types across it. Every member of the control is reached in two ways: through a typed entry
 * (tv_digitize_Area, tv_get_SRC, tv_put_SRC, ...) and through tv_invoke with an array of tagged values. Both are
 * generated from the one member table (member_table.h), as are tv_member_count/tv_member_info.
 *
 * Conventions
 * - Text is UTF-8 and NUL-terminated. Every text the library hands out (results, in/out texts, tv_take_messages) is
 *   new and the caller frees it with tv_free. The caller's own strings are never written to.
 * - Booleans are VARIANT_BOOL (int16_t): true is handed out as -1; any non-zero value reads as true.
 * - Colours are Windows colour values (red in the low byte).
 * - Every call answers an int32_t status (TV_S_OK, TV_E_UNEXPECTED, ...): see below.
 * - All calls must come on the thread of the application the first tv_create made or found.
 *
 * Typed entries (generated):
 *   methods   int32_t tv_<Name>(tv_control *c, <arguments>, <result> *result)   e.g.
 *             int32_t tv_digitize_Area(tv_control *c, double *Area, int32_t *result);
 *             int32_t tv_Append(tv_control *c, const char *SRC, const char *DwgData);
 *   gets      int32_t tv_get_<Name>(tv_control *c, <index arguments>, <type> *result);   e.g.
 *             int32_t tv_get_SRC(tv_control *c, char **result);
 *             int32_t tv_get_DrawingInfo(tv_control *c, int32_t DrawingNo, char **result);
 *   puts      int32_t tv_put_<Name>(tv_control *c, <index arguments>, <type> value);
 *   An in argument is passed by value (text as const char *); an in/out one by pointer (text as char **: on entry
 *   it points at the caller's text, which is not changed; on return it points at a new text to free with tv_free).
 *   In/out values are written back when the status is TV_S_OK or TV_E_UNEXPECTED.
 */
#ifndef TALLYVANE_H
#define TALLYVANE_H

#include <stdint.h>

#if defined(__GNUC__)
#define TV_API __attribute__((visibility("default")))
#else
#define TV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tv_control tv_control;

/* Statuses. */
#define TV_S_OK ((int32_t)0)                       /* done; a handled error was shown and answered as its member says */
#define TV_E_UNEXPECTED ((int32_t)0x8000FFFF)      /* an error escaped the member: tv_error_text() holds its message */
#define TV_E_MEMBERNOTFOUND ((int32_t)0x80020003)  /* no member with that DISPID and kind */
#define TV_E_BADPARAMCOUNT ((int32_t)0x8002000E)   /* wrong number of arguments */
#define TV_E_TYPEMISMATCH ((int32_t)0x80020005)    /* an argument of the wrong type or by-reference flag */
#define TV_E_POINTER ((int32_t)0x80004003)         /* a null pointer where a value is needed */
#define TV_E_INVALIDARG ((int32_t)0x80070057)      /* a text that is not valid UTF-8 */
#define TV_E_BUSY ((int32_t)0x8001010A)            /* another member call is running (one of its windows is open) */
#define TV_E_WRONG_THREAD ((int32_t)0x8001010E)    /* called from a thread other than the application's */

/* Member kinds (one DISPID may have a get and a put). */
#define TV_METHOD 1
#define TV_GET 2
#define TV_PUT 4

/* Value types. */
#define TV_VOID 0
#define TV_LONG 1   /* int32_t */
#define TV_DOUBLE 2 /* double */
#define TV_BOOL 3   /* int16_t VARIANT_BOOL */
#define TV_TEXT 4   /* UTF-8 text */
#define TV_COLOR 5  /* uint32_t Windows colour */

typedef struct tv_variant
{
    int32_t type;  /* TV_LONG ... TV_COLOR */
    int32_t byref; /* non-zero for an in/out argument: the call writes the value back */
    union
    {
        int32_t l;
        double d;
        int16_t b;
        uint32_t color;
        char *text; /* in: the caller's text (never written to); out: a new text to free with tv_free */
    } v;
} tv_variant;

typedef struct tv_arg_info
{
    const char *name;
    int32_t type;  /* TV_LONG ... TV_COLOR */
    int32_t byref; /* non-zero: in/out */
} tv_arg_info;

typedef struct tv_member_info_t
{
    int32_t dispid;
    int32_t kind;        /* TV_METHOD, TV_GET or TV_PUT */
    const char *name;    /* as the host names it: "digitize_Area", "SRC" */
    int32_t result_type; /* TV_VOID when the entry returns nothing */
    int32_t argc;
    const tv_arg_info *args; /* argc entries; a put's value is its last argument */
} tv_member_info_t;

/* Life. tv_create makes a QApplication when the host has none (a bare QCoreApplication is refused with
 * TV_E_UNEXPECTED). tv_release frees the control and its windows. */
TV_API int32_t tv_create(tv_control **control);
TV_API int32_t tv_release(tv_control *control);
TV_API void tv_free(void *text);

/* The member table, in type-library order. tv_member_info answers NULL outside 0 .. tv_member_count()-1. */
TV_API int32_t tv_member_count(void);
TV_API const tv_member_info_t *tv_member_info(int32_t index);
/* DISPID of a member by name, compared without case; -1 when there is none. */
TV_API int32_t tv_find_member(const char *name);

/* Calls member dispid of the given kind with argc arguments; result may be NULL when the host wants none. */
TV_API int32_t tv_invoke(tv_control *control, int32_t dispid, int32_t kind, tv_variant *args, int32_t argc,
                         tv_variant *result);

/* The message of the last call on this thread that answered TV_E_UNEXPECTED or a misuse status; "" after a call that
 * succeeded. Owned by the library: valid until the next call on this thread. */
TV_API const char *tv_error_text(void);

/* Without a display nothing waits for a click: message boxes stay hidden (questions answer Cancel or No, notices OK)
 * and their texts are logged; any other window fails with "Tallyvane XL cannot show a window without a display.".
 * The library picks this itself when it made its own application on a platform nobody sees. */
TV_API int32_t tv_set_interactive(int32_t interactive);
/* The texts of the message boxes logged since the last call, each followed by the record separator '\x1e'; a new
 * text to free with tv_free ("" when none). */
TV_API char *tv_take_messages(void);

/* Runs the pending events once, for a host that has no event loop of its own. */
TV_API int32_t tv_process_events(void);

/* The host's window the control's windows belong to: the window system's id of the host's frame (an X11 window id),
 * 0 for none (the default). While a member call of this control runs, every window it shows without an owner of its
 * own is kept above that window by the window manager (made transient for it), unless one of the control's own
 * windows is active. A window the control shows by itself, outside any call (its release notes, once a reload is
 * done), belongs to the window named last by a control that is still there. An id the window system does not know,
 * or a platform that cannot reach another program's windows, leaves the windows as they would be without it. */
TV_API int32_t tv_set_parent_window(tv_control *control, uint64_t window);

/* The typed entries, one per member of the table (see above). */
#include "member_table.h"
TV_MEMBERS(TV_DECLARE_C_ENTRY)

#ifdef __cplusplus
}
#endif

#endif
