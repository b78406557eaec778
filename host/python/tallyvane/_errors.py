"""The error every call raises, and the statuses it carries."""

S_OK = 0x00000000
E_UNEXPECTED = 0x8000FFFF  # an error escaped the member; the text is its message
E_MEMBERNOTFOUND = 0x80020003
E_BADPARAMCOUNT = 0x8002000E
E_TYPEMISMATCH = 0x80020005
E_POINTER = 0x80004003
E_NOTIMPL = 0x80004001
E_INVALIDARG = 0x80070057
E_BUSY = 0x8001010A
E_WRONG_THREAD = 0x8001010E
# Raised by the module itself, not by the control.
E_FILE_NOT_FOUND = 0x80070002  # the library or the server is not where the module looked
E_MOD_NOT_FOUND = 0x8007007E  # the library is there but cannot be loaded
E_SERVER_STOPPED = 0x800706BA  # the server died or answered something that is not a reply

SERVER_STOPPED_TEXT = "The Tallyvane XL server stopped."


def unsigned_status(status):
    """The status as the unsigned 32-bit number it is written as (0x8000FFFF, not -2147418113)."""
    return int(status) & 0xFFFFFFFF


class TallyvaneError(Exception):
    """A call that answered a status other than 0.

    hresult is the status as an unsigned number (0x8000FFFF, 0x80020005, ...); text is the message the control
    gave with it.
    """

    def __init__(self, hresult, text):
        self.hresult = unsigned_status(hresult)
        self.text = str(text)
        super().__init__(self.hresult, self.text)

    def __str__(self):
        return "%s (0x%08X)" % (self.text, self.hresult)
