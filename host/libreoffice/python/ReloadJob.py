# The job Calc runs when a document has been opened: a document that keeps a project in its sheet
# "Tallyvane Project" hands it to its control (see Jobs.xcu).
import sys

import unohelper
from com.sun.star.task import XJob

_IMPLEMENTATION = "org.tallyvane.xl.calc.ReloadJob"


def _named(values, name):
    for v in values or ():
        if v.Name == name:
            return v.Value
    return None


class ReloadJob(unohelper.Base, XJob):
    def __init__(self, ctx):
        self.ctx = ctx

    def execute(self, args):
        model = _named(_named(args, "Environment"), "Model")
        if model is None:
            return ()
        try:
            import tallyvane_calc.macros as m
            report = m.reload_if_project(self.ctx, model)
            if report:
                print("Tallyvane XL: " + report.replace("\n", "\nTallyvane XL: "), file=sys.stderr, flush=True)
        except Exception as e:  # a job's failure must not stop the document from opening
            print("Tallyvane XL: the project could not be reloaded: %s" % e, file=sys.stderr, flush=True)
        return ()


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(ReloadJob, _IMPLEMENTATION, ("com.sun.star.task.Job",))

g_exportedScripts = ()
