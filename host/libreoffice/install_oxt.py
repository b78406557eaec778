#!/usr/bin/python3
"""Installs tallyvane.oxt into the user's LibreOffice profile (replacing an older one).

    /usr/bin/python3 host/libreoffice/install_oxt.py build/tallyvane.oxt

unopkg does it for a user who is not root; it refuses root without --shared, so for root a headless soffice on the
user's profile asks its extension manager instead (LibreOffice must not be running then). On the user's first start
of LibreOffice the same headless soffice marks this version's "What's new" as seen and today's tip as shown, so that
Calc opens the sample workbook without them."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import office  # noqa: E402


def main(argv):
    if len(argv) != 2 or not os.path.isfile(argv[1]):
        print("usage: install_oxt.py tallyvane.oxt", file=sys.stderr)
        return 2
    first = office.first_start_pending()
    if not office.unopkg_refuses_user():
        done = subprocess.run(["unopkg", "add", "--force", os.path.abspath(argv[1])]).returncode
        if done != 0 or not first:
            return done
    with tempfile.TemporaryFile() as log:
        o = office.Office(None, log=log)
        try:
            o.connect()
            if office.unopkg_refuses_user():
                office.install_extension_in(o, argv[1])
            if first:
                office.quiet_first_start(o)
        except Exception as e:
            log.seek(0)
            print("install_oxt: the extension could not be installed: %s\n%s" % (e, log.read().decode(errors="replace")),
                  file=sys.stderr)
            return 1
        finally:
            o.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
