/* The control's members, in type-library order: the one list every face of the control is generated from (the C++
 * interface IITallyvane_IF, the typed C entries, tv_invoke and tv_member_info). Plain preprocessor, readable from C.
 *
 * TV_MEMBERS(M) expands M(dispid, kind, name, result, argc, (arguments)) once per entry, where
 *   kind      METHOD, GET or PUT (a property with a get and a put has two entries, get first);
 *   result    VOID, LONG, DOUBLE, BOOL, TEXT or COLOR;
 *   arguments argc tuples (type, direction, name), direction IN or INOUT; a put's value is its last argument.
 */
#ifndef TALLYVANE_MEMBER_TABLE_H
#define TALLYVANE_MEMBER_TABLE_H

/* clang-format off */
#define TV_MEMBERS(M) \
    M(203, METHOD, digitize_Area,           LONG,   1, ((DOUBLE, INOUT, Area))) \
    M(204, METHOD, digitize_ContLen,        LONG,   1, ((DOUBLE, INOUT, Length))) \
    M(205, METHOD, digitize_Count,          LONG,   1, ((DOUBLE, INOUT, Count))) \
    M(206, METHOD, digitize_OpenDwgFile,    BOOL,   0, ()) \
    M(207, METHOD, digitize_BrowseDwgFile,  BOOL,   0, ()) \
    M(210, METHOD, digitize_OpenRefFile,    BOOL,   0, ()) \
    M(211, METHOD, digitize_BrowseRefFile,  BOOL,   0, ()) \
    M(212, METHOD, digitize_Print,          LONG,   0, ()) \
    M(213, METHOD, digitize_Scale,          LONG,   0, ()) \
    M(214, METHOD, digitize_SecLen,         LONG,   1, ((DOUBLE, INOUT, Length))) \
    M(215, METHOD, digitize_Setup,          LONG,   0, ()) \
    M(216, METHOD, digitize_Test,           BOOL,   0, ()) \
    M(217, METHOD, digitize_ChangeScale,    DOUBLE, 5, ((LONG, IN, iUnits), (TEXT, IN, sScale), (TEXT, IN, sScaleY), \
                                                        (DOUBLE, IN, fFactor), (DOUBLE, IN, fFactorY))) \
    M(226, METHOD, Append,                  VOID,   2, ((TEXT, IN, SRC), (TEXT, IN, DwgData))) \
    M(227, METHOD, Clear,                   VOID,   0, ()) \
    M(228, METHOD, CopyImage,               VOID,   1, ((LONG, IN, ImageIndex))) \
    M(231, METHOD, Load,                    VOID,   1, ((TEXT, IN, DwgData))) \
    M(240, METHOD, Print_Append,            VOID,   1, ((TEXT, IN, DwgData))) \
    M(241, METHOD, Print_Initiate,          VOID,   0, ()) \
    M(242, METHOD, Print_Setup,             VOID,   0, ()) \
    M(246, METHOD, digitize_ChangeStyle,    VOID,   1, ((LONG, INOUT, Style))) \
    M(252, METHOD, IsSameDrawingType,       BOOL,   1, ((LONG, INOUT, OldType))) \
    M(254, METHOD, IsTallyvaneCell,         BOOL,   6, ((TEXT, IN, DwgData), (LONG, INOUT, DrawingNo), \
                                                        (TEXT, INOUT, CellScale), (TEXT, INOUT, FactorString), \
                                                        (TEXT, INOUT, CellType), (BOOL, INOUT, NewCell))) \
    M(257, METHOD, ReplaceDrawing,          BOOL,   0, ()) \
    M(258, METHOD, digitize_SelectDrawing,  BOOL,   1, ((LONG, INOUT, Drawing))) \
    M(262, METHOD, digitize_HelpAbout,      VOID,   0, ()) \
    M(263, METHOD, digitize_setVersion,     VOID,   2, ((TEXT, IN, Version), (BOOL, IN, Use_XLAM))) \
    M(264, GET,    AppFile,                 TEXT,   0, ()) \
    M(264, PUT,    AppFile,                 VOID,   1, ((TEXT, IN, value))) \
    M(265, GET,    HelpFile,                TEXT,   0, ()) \
    M(265, PUT,    HelpFile,                VOID,   1, ((TEXT, IN, value))) \
    M(266, GET,    InstallPath,             TEXT,   0, ()) \
    M(266, PUT,    InstallPath,             VOID,   1, ((TEXT, IN, value))) \
    M(291, GET,    CellType,                TEXT,   0, ()) \
    M(290, GET,    CellScale,               TEXT,   0, ()) \
    M(220, GET,    LineColor,               COLOR,  0, ()) \
    M(219, GET,    Factor,                  DOUBLE, 0, ()) \
    M(209, GET,    DrawingData,             TEXT,   0, ()) \
    M(209, PUT,    DrawingData,             VOID,   1, ((TEXT, IN, value))) \
    M(201, GET,    SRC,                     TEXT,   0, ()) \
    M(201, PUT,    SRC,                     VOID,   1, ((TEXT, IN, value))) \
    M(202, METHOD, digitize_ManageDrawings, BOOL,   1, ((BOOL, IN, NewCell))) \
    M(218, GET,    VisibleDrawingIndex,     LONG,   0, ()) \
    M(218, PUT,    VisibleDrawingIndex,     VOID,   1, ((LONG, IN, value))) \
    M(223, GET,    PathData,                TEXT,   0, ()) \
    M(223, PUT,    PathData,                VOID,   1, ((TEXT, IN, value))) \
    M(224, GET,    DrawingInfo,             TEXT,   1, ((LONG, IN, DrawingNo))) \
    M(224, PUT,    DrawingInfo,             VOID,   2, ((LONG, IN, DrawingNo), (TEXT, IN, value))) \
    M(225, GET,    DrawingCount,            LONG,   0, ()) \
    M(230, GET,    ManagerDrawingInfo,      TEXT,   1, ((LONG, IN, DrawingNo))) \
    M(230, PUT,    ManagerDrawingInfo,      VOID,   2, ((LONG, IN, DrawingNo), (TEXT, IN, value))) \
    M(232, GET,    ManagerDrawingCount,     LONG,   0, ()) \
    M(233, METHOD, Manager_Initiate,        VOID,   0, ()) \
    M(234, METHOD, Manager_Terminate,       VOID,   0, ()) \
    M(235, GET,    ManagerPathData,         TEXT,   0, ()) \
    M(235, PUT,    ManagerPathData,         VOID,   1, ((TEXT, IN, value))) \
    M(236, METHOD, ApplyDefaults,           VOID,   0, ()) \
    M(237, GET,    DefaultData,             TEXT,   0, ()) \
    M(237, PUT,    DefaultData,             VOID,   1, ((TEXT, IN, value))) \
    M(238, GET,    VisibleDescription,      TEXT,   1, ((LONG, IN, Index))) \
    M(239, GET,    VisibleDrawingName,      TEXT,   1, ((LONG, IN, Index))) \
    M(243, GET,    VisibleFullDrawingName,  TEXT,   1, ((LONG, IN, Index))) \
    M(245, GET,    CellStyle,               LONG,   0, ()) \
    M(247, GET,    NewCell,                 BOOL,   0, ()) \
    M(221, GET,    ShowHints,               BOOL,   0, ()) \
    M(221, PUT,    ShowHints,               VOID,   1, ((BOOL, IN, value))) \
    M(222, GET,    DefaultHeader,           TEXT,   0, ()) \
    M(222, PUT,    DefaultHeader,           VOID,   1, ((TEXT, IN, value))) \
    M(208, GET,    Hidden,                  BOOL,   1, ((LONG, IN, DrawingNo))) \
    M(248, GET,    FastMode,                BOOL,   0, ()) \
    M(249, GET,    VisibleDrawingCount,     LONG,   0, ()) \
    M(250, GET,    UpdateRequired,          BOOL,   0, ()) \
    M(251, GET,    AbsoluteDrawingIndex,    LONG,   0, ()) \
    M(253, GET,    DrawingListItemChange,   BOOL,   0, ()) \
    M(256, METHOD, NewProject,              VOID,   0, ()) \
    M(259, GET,    Units,                   LONG,   0, ()) \
    M(260, METHOD, ClearCells,              VOID,   0, ()) \
    M(261, GET,    AbsoluteFullDrawingName, TEXT,   1, ((LONG, IN, Index))) \
    M(267, GET,    Factory,                 DOUBLE, 0, ()) \
    M(268, GET,    Scale,                   TEXT,   0, ()) \
    M(269, GET,    ScaleY,                  TEXT,   0, ()) \
    M(270, METHOD, CellsLoaded,             VOID,   0, ()) \
    M(271, GET,    FactorString,            TEXT,   0, ()) \
    M(272, GET,    LastTakeoffInfo,         TEXT,   0, ()) \
    M(272, PUT,    LastTakeoffInfo,         VOID,   1, ((TEXT, IN, value))) \
    M(244, GET,    ExcelVersion,            LONG,   0, ()) \
    M(244, PUT,    ExcelVersion,            VOID,   1, ((LONG, IN, value))) \
    M(273, GET,    AutomaticConversion,     BOOL,   0, ()) \
    M(274, GET,    IsSameScaleType,         BOOL,   1, ((LONG, INOUT, OldType))) \
    M(275, PUT,    WebShell,                VOID,   1, ((LONG, IN, value))) \
    M(276, GET,    XRefSearchPaths,         TEXT,   1, ((LONG, IN, DrawingNo))) \
    M(276, PUT,    XRefSearchPaths,         VOID,   2, ((LONG, IN, DrawingNo), (TEXT, IN, value))) \
    M(277, METHOD, ResetTabletAction,       VOID,   0, ()) \
    M(278, METHOD, AddSelectedCell,         VOID,   1, ((TEXT, IN, SRC)))
/* clang-format on */

/* --- expansion helpers ------------------------------------------------------------------------------------------ */

#define TV_PP_UNPAREN(...) __VA_ARGS__
/* Two levels, so that an argument such as argc is expanded before it is pasted:
   TV_PP_CAT(TV_EACH_, 2) gives TV_EACH_2, where pasting directly would give TV_EACH_n. */
#define TV_PP_CAT(a, b) TV_PP_CAT_(a, b)
#define TV_PP_CAT_(a, b) a##b

/* TV_EACH_ARG(F, argc, (arguments)) expands F(index, type, direction, name) for each argument. */
#define TV_EACH_ARG(F, n, args) TV_EACH_CALL(TV_PP_CAT(TV_EACH_, n), F, TV_PP_UNPAREN args)
/* The indirection makes the preprocessor expand both the pasted TV_EACH_n name and the
   unparenthesised argument list before M is called; the tuples then reach M as separate arguments,
   not as one. */
#define TV_EACH_CALL(M, F, ...) M(F, __VA_ARGS__)
/* Strips the parentheses of one tuple, so (DOUBLE, INOUT, Area) at index 0 becomes F(0, DOUBLE,
   INOUT, Area); the second level lets the commas of the tuple split into arguments. */
#define TV_EACH_APPLY(F, i, t) TV_EACH_APPLY_(F, i, TV_PP_UNPAREN t)
#define TV_EACH_APPLY_(F, ...) F(__VA_ARGS__)
/* An entry with argc 0 has "()", which unparens to nothing, so F is never called. */
#define TV_EACH_0(F, ...)
#define TV_EACH_1(F, a) TV_EACH_APPLY(F, 0, a)
/* Each TV_EACH_n handles the first n - 1 tuples through TV_EACH_(n-1) and then the last at index n
   - 1, so F sees the arguments in table order with indices from 0. The chain ends at 6, the
   argument count of IsTallyvaneCell, the longest entry; an entry with more arguments would need a
   TV_EACH_7. */
#define TV_EACH_2(F, a, b) TV_EACH_1(F, a) TV_EACH_APPLY(F, 1, b)
#define TV_EACH_3(F, a, b, c) TV_EACH_2(F, a, b) TV_EACH_APPLY(F, 2, c)
#define TV_EACH_4(F, a, b, c, d) TV_EACH_3(F, a, b, c) TV_EACH_APPLY(F, 3, d)
#define TV_EACH_5(F, a, b, c, d, e) TV_EACH_4(F, a, b, c, d) TV_EACH_APPLY(F, 4, e)
#define TV_EACH_6(F, a, b, c, d, e, f) TV_EACH_5(F, a, b, c, d, e) TV_EACH_APPLY(F, 5, f)

/* A comma before every argument but the first. */
#define TV_SEP_0
/* Indexed by an argument's index as TV_EACH_ARG passes it; indices 1 to 5 cover the six arguments
   of the longest entry. */
#define TV_SEP_1 ,
#define TV_SEP_2 ,
#define TV_SEP_3 ,
#define TV_SEP_4 ,
#define TV_SEP_5 ,

/* The name of an entry on each face. */
#define TV_ENTRY_NAME_METHOD(name) name
/* A property with a get and a put entry under one dispid gets two names here, e.g. AppFile at 264
   gives get_AppFile and put_AppFile. */
#define TV_ENTRY_NAME_GET(name) get_##name
#define TV_ENTRY_NAME_PUT(name) put_##name
/* The C names add tv_ in front: digitize_Area gives tv_digitize_Area, a GET of AppFile gives
   tv_get_AppFile and its PUT tv_put_AppFile. */
#define TV_C_NAME_METHOD(name) tv_##name
#define TV_C_NAME_GET(name) tv_get_##name
#define TV_C_NAME_PUT(name) tv_put_##name

/* C types: an in argument, an in/out argument, the result pointer. */
#define TV_C_IN_LONG int32_t
#define TV_C_IN_DOUBLE double
#define TV_C_IN_BOOL int16_t
#define TV_C_IN_TEXT const char *
#define TV_C_IN_COLOR uint32_t
#define TV_C_INOUT_LONG int32_t *
#define TV_C_INOUT_DOUBLE double *
#define TV_C_INOUT_BOOL int16_t *
#define TV_C_INOUT_TEXT char **
#define TV_C_INOUT_COLOR uint32_t *
#define TV_C_RESULT_VOID
#define TV_C_RESULT_LONG , int32_t *result
#define TV_C_RESULT_DOUBLE , double *result
#define TV_C_RESULT_BOOL , int16_t *result
#define TV_C_RESULT_TEXT , char **result
#define TV_C_RESULT_COLOR , uint32_t *result

/* Each parameter starts with a comma because it follows the control parameter. Pasting direction
   and type picks the C type: (DOUBLE, INOUT, Area) gives ", double * Area". The index i is not
   used here. */
#define TV_C_PARAM(i, type, dir, name) , TV_C_##dir##_##type name
/* The typed entry's name and parameter list after the control. */
#define TV_C_ENTRY_NAME(kind, name) TV_C_NAME_##kind(name)
/* For digitize_Area, with 1 argument and a LONG result, this gives ", double * Area , int32_t
   *result". */
#define TV_C_ENTRY_PARAMS(n, args, result) TV_EACH_ARG(TV_C_PARAM, n, args) TV_C_RESULT_##result

/* Meant as the M of TV_MEMBERS. The entry M(203, METHOD, digitize_Area, LONG, 1, ((DOUBLE, INOUT,
   Area))) declares TV_API int32_t tv_digitize_Area(tv_control * control, double * Area, int32_t
   *result); the dispid is not used. The int32_t return value is separate from the member's own
   result, which goes through the result pointer. */
#define TV_DECLARE_C_ENTRY(dispid, kind, name, result, n, args)                                                       \
    TV_API int32_t TV_C_ENTRY_NAME(kind, name)(tv_control * control TV_C_ENTRY_PARAMS(n, args, result));

#endif
