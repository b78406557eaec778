"""The runs of a seeded random-input test: a fixed number by default, or as many as TVXL_RANDOM_SECONDS seconds allow
(a long run, as a fuzz target runs); TVXL_RANDOM_SEED picks the seed."""

import os
import random
import time


def seeded_runs(default_runs):
    """The seed, its random generator, and the numbers of the runs to make (from 1)."""
    seed = int(os.environ.get("TVXL_RANDOM_SEED", "1"))
    seconds = float(os.environ.get("TVXL_RANDOM_SECONDS", "0"))
    rng = random.Random(seed)

    def numbers():
        deadline = time.monotonic() + seconds
        run = 0
        while (run < default_runs) if seconds <= 0 else (time.monotonic() < deadline):
            run += 1
            yield run
        if seconds > 0:
            print("%d runs in %.0f s" % (run, seconds))

    return seed, rng, numbers()
