"""Tests of the tallyvane module: run with /usr/bin/python3 -m unittest from host/python."""
