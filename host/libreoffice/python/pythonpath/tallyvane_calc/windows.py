"""The window of a document's frame as the window system knows it, for the control's windows to stay above."""

# com.sun.star.lang.SystemDependent.SYSTEM_XWINDOW: the handle of an X11 window.
SYSTEM_XWINDOW = 6


def frame_window_id(doc):
    """The X11 id of the window of the document's frame; 0 when Calc has none to give (headless, another window
    system) or cannot be asked."""
    try:
        window = doc.getCurrentController().getFrame().getContainerWindow()
        # The process id is not checked by Calc for this system type; sixteen bytes is the length it expects.
        handle = window.getWindowHandle(_process_id(), SYSTEM_XWINDOW)
    except Exception:
        return 0
    if hasattr(handle, "WindowHandle"):  # com.sun.star.awt.SystemDependentXWindow
        handle = handle.WindowHandle
    if isinstance(handle, bool) or not isinstance(handle, int):
        return 0
    # A hyper comes back signed; an X11 id is 29 bits.
    return handle if 0 < handle < 1 << 32 else 0


def _process_id():
    try:
        import uno
        return uno.ByteSequence(bytes(16))
    except ImportError:
        return bytes(16)
