"""Starting LibreOffice for a UNO client: a profile of its own, the extension installed with unopkg, soffice
accepting a pipe, and the connection to it. Used by sheet_to_ods.py and the extension's test; runs under Debian's
/usr/bin/python3, which has the uno module."""

import os
import shutil
import signal
import subprocess
import time
import uuid

import uno
import unohelper
from com.sun.star.beans import PropertyValue
from com.sun.star.task import XInteractionHandler
from com.sun.star.ucb import XCommandEnvironment


def soffice_path():
    return shutil.which("soffice")


def profile_url(profile_dir):
    return uno.systemPathToFileUrl(os.path.abspath(profile_dir))


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def install_extension(profile_dir, oxt, log=None):
    """Adds the extension to the profile with unopkg (replacing an older one of the same identifier). unopkg refuses
    to install for one user when it runs as root: there install_extension_in(office) does the same through the
    running soffice's extension manager."""
    unopkg = shutil.which("unopkg")
    if unopkg is None:
        raise RuntimeError("unopkg is not installed")
    subprocess.run([unopkg, "add", "--force", "-env:UserInstallation=" + profile_url(profile_dir),
                    os.path.abspath(oxt)], check=True, stdout=log, stderr=log, stdin=subprocess.DEVNULL, timeout=300)


def unopkg_refuses_user():
    return os.geteuid() == 0


class _Approve(unohelper.Base, XInteractionHandler):
    """Answers every question of the installation with its approving choice (there is no licence to accept)."""

    def handle(self, request):
        for c in request.getContinuations():
            if c.queryInterface(uno.getTypeByName("com.sun.star.task.XInteractionApprove")) is not None:
                c.select()
                return
        for c in request.getContinuations():
            c.select()
            return


class _Environment(unohelper.Base, XCommandEnvironment):
    def getInteractionHandler(self):
        return _Approve()

    def getProgressHandler(self):
        return None


def install_extension_in(office, oxt):
    """Adds the extension to the running soffice's user profile through its extension manager."""
    manager = office.ctx.getValueByName("/singletons/com.sun.star.deployment.ExtensionManager")
    url = uno.systemPathToFileUrl(os.path.abspath(oxt))
    manager.addExtension(url, (), "user", manager.createAbortChannel(), _Environment())


def _config(office, path):
    provider = office.ctx.ServiceManager.createInstanceWithContext(
        "com.sun.star.configuration.ConfigurationProvider", office.ctx)
    return provider.createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess",
                                               (prop("nodepath", path),))


def quiet_first_start(office):
    """Calc's own first-start windows kept off the workbook it opens: this version's "What's new" counts as seen and
    today's tip as shown (the tips still come on the following days, and Help shows what is new)."""
    product = _config(office, "/org.openoffice.Setup/Product")
    product.setPropertyValue("ooSetupLastVersion", product.getPropertyValue("ooSetupVersion"))
    product.commitChanges()
    misc = _config(office, "/org.openoffice.Office.Common/Misc")
    misc.setPropertyValue("LastTipOfTheDayShown", int(time.time() // 86400))
    misc.commitChanges()


def first_start_pending():
    """True when the user's LibreOffice profile has not been made yet (LibreOffice never ran for the user)."""
    config = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.path.expanduser("~"), ".config")
    return not os.path.exists(os.path.join(config, "libreoffice", "4", "user", "registrymodifications.xcu"))


class Office:
    """One soffice process accepting a pipe, on a profile of its own (profile_dir) or the user's (None); stop() ends
    it and everything it started."""

    def __init__(self, profile_dir, env=None, log=None, headless=True):
        self.profile_dir = profile_dir
        self.pipe = "tvxl_%s" % uuid.uuid4().hex
        args = [soffice_path(), "--norestore", "--nologo", "--nodefault", "--nolockcheck",
                "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe]
        if profile_dir is not None:  # None: the user's own profile
            args.append("-env:UserInstallation=" + profile_url(profile_dir))
        if headless:
            args.insert(1, "--headless")
        self.proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                     start_new_session=True)
        self.ctx = None
        self.desktop = None

    def connect(self, timeout=120):
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        url = "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe
        end = time.monotonic() + timeout
        while True:
            try:
                self.ctx = resolver.resolve(url)
                break
            except Exception:
                if self.proc.poll() is not None:
                    raise RuntimeError("soffice ended before it accepted a connection (%s)" % self.proc.returncode)
                if time.monotonic() > end:
                    raise RuntimeError("soffice did not accept a connection within %d s" % timeout)
                time.sleep(0.25)
        self.desktop = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)
        return self.ctx

    def load(self, path, hidden=True):
        args = (prop("Hidden", True),) if hidden else ()
        return self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), "_blank", 0, args)

    def new_calc(self, hidden=True):
        args = (prop("Hidden", True),) if hidden else ()
        return self.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, args)

    def stop(self, timeout=30):
        if self.desktop is not None:
            try:
                self.desktop.terminate()
            except Exception:
                pass
            self.desktop = None
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            pass
        # soffice.bin and the servers its macros started are in the process group the launcher began.
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            pass


def store_ods(doc, path):
    doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(path)), (prop("FilterName", "calc8"),))
