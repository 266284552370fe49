# A suite of one test that never ends and one that does, run by
# test/lit/per-test-timeout.py under the suite-wide time limit.
import os
import sys

import lit.formats

config.name = "looping"
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = [".test"]
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = lit_config.params["exec_root"]
config.substitutions.append(("%python", sys.executable))

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..",
                                "Inputs"))
import lit_timeout

lit_timeout.install(lit_config)
