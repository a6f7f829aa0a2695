"""Every scan data document the built programs write for one recorded machine, checked against
docs/scan-data.schema.json with Debian's python3-jsonschema: the engine's full scan (the file --json asked
for, the file beside the report and the copy embedded in the report must be one document), every option
of pexlo-components and every menu choice of pexlo-scenarios. A choice the menu lacks must fail with a
message and no document.

usage: validate_scan_data.py SCHEMA PEXLO PEXLO_COMPONENTS PEXLO_SCENARIOS MACHINE_PROFILE
"""

import html.parser
import json
import os
import pathlib
import subprocess
import sys
import tempfile

import jsonschema

COMPONENT_CHOICES = [str(n) for n in range(1, 20)]
SCENARIO_CHOICES = [str(n) for n in range(1, 16)]
DATA_SCRIPT_ID = "pexlo-data"


class DataScript(html.parser.HTMLParser):
    """The text of every <script id="pexlo-data"> element, as the browser would hand it to JSON.parse."""

    def __init__(self):
        super().__init__()
        self.inside = False
        self.texts = []

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "script" and attributes.get("id") == DATA_SCRIPT_ID:
            assert attributes.get("type") == "application/json", attrs
            self.inside = True
            self.texts.append("")

    def handle_endtag(self, tag):
        if tag == "script":
            self.inside = False

    def handle_data(self, data):
        if self.inside:
            self.texts[-1] += data


class Checker:
    def __init__(self, schema_path, machine):
        schema = json.loads(pathlib.Path(schema_path).read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
        self.validator = jsonschema.Draft202012Validator(schema)
        self.machine = machine
        self.failures = []

    def fail(self, what, message):
        self.failures.append(f"{what}: {message}")

    def validate(self, what, document, kind):
        for error in sorted(self.validator.iter_errors(document), key=lambda e: list(e.absolute_path)):
            self.fail(what, f"{error.json_path}: {error.message[:300]}")
        if document.get("kind") != kind:
            self.fail(what, f"kind is {document.get('kind')!r}, expected {kind!r}")
        system = "windows" if self.machine.get("os") == "windows" else "linux"
        if document.get("machine", {}).get("system") != system:
            self.fail(what, f"machine.system is {document.get('machine', {}).get('system')!r}, expected {system!r}")

    def run(self, what, command, cwd, env):
        result = subprocess.run(command, cwd=cwd, env=env, capture_output=True, timeout=240)
        if result.returncode != 0:
            self.fail(what, f"exit code {result.returncode}: {result.stderr.decode(errors='replace')[-500:]}")
            return None
        return result

    def parse(self, what, text):
        try:
            return json.loads(text)
        except ValueError as e:
            self.fail(what, f"not JSON ({e}): {text[:200]!r}")
            return None


def main(schema, pexlo, components, scenarios, profile):
    machine = json.loads(pathlib.Path(profile).read_text(encoding="utf-8"))
    checker = Checker(schema, machine)
    env = {**os.environ, "PEXLO_MACHINE_PROFILE": profile, "PEXLO_OPEN_REPORT": "0"}
    with tempfile.TemporaryDirectory(prefix="pexlo-scan-data-") as work:
        asked = os.path.join(work, "asked.json")
        if checker.run("engine", [pexlo, "--scan-engine", "--json", asked], work, env):
            reports = sorted(pathlib.Path(work, "reports").glob("PEXLO_Comprehensive_Scan_*.html"))
            if len(reports) != 1:
                checker.fail("engine", f"expected one report, found {reports}")
            else:
                report = reports[0]
                written = pathlib.Path(asked).read_text(encoding="utf-8")
                beside = report.with_suffix(".json")
                if not beside.exists() or beside.read_text(encoding="utf-8") != written:
                    checker.fail("engine", f"{beside.name} is not the document --json wrote")
                parser = DataScript()
                parser.feed(report.read_text(encoding="utf-8"))
                if len(parser.texts) != 1:
                    checker.fail("engine", f"expected one embedded document, found {len(parser.texts)}")
                elif checker.parse("embedded", parser.texts[0]) != json.loads(written):
                    checker.fail("engine", "the embedded document differs from the written one")
                document = checker.parse("engine", written)
                if document is not None:
                    checker.validate("engine full scan", document, "full_scan")

        if "metrics" not in machine:
            # Without the system metrics the console programs do not start at all: they say so and
            # write no document.
            for program in (components, scenarios):
                result = subprocess.run([program, "--json", "1"], cwd=work, env=env, capture_output=True, timeout=60)
                if result.returncode != 1 or result.stdout.strip() or b"metrics facility" not in result.stderr:
                    checker.fail(f"{os.path.basename(program)} without metrics",
                                 f"exit {result.returncode}, out {result.stdout[:100]!r}, err {result.stderr[:200]!r}")
            return summarise(checker, machine, profile)

        for choice in COMPONENT_CHOICES:
            result = checker.run(f"pexlo-components --json {choice}", [components, "--json", choice], work, env)
            if result:
                document = checker.parse(f"components {choice}", result.stdout.decode("utf-8"))
                if document is not None:
                    checker.validate(f"pexlo-components --json {choice}", document, "component")

        for choice in SCENARIO_CHOICES:
            result = checker.run(f"pexlo-scenarios --json {choice}", [scenarios, "--json", choice], work, env)
            if result:
                document = checker.parse(f"scenarios {choice}", result.stdout.decode("utf-8"))
                if document is not None:
                    checker.validate(f"pexlo-scenarios --json {choice}", document, "scenario")

        # A choice the menus lack: a message on the error stream, no document, exit code 2.
        for program, choice in ((components, "0"), (components, "20"), (scenarios, "16"), (scenarios, "x")):
            result = subprocess.run([program, "--json", choice], cwd=work, env=env, capture_output=True, timeout=60)
            name = os.path.basename(program)
            if result.returncode != 2 or result.stdout.strip() or b"invalid choice" not in result.stderr:
                checker.fail(f"{name} --json {choice}", f"exit {result.returncode}, out {result.stdout[:100]!r}, "
                             f"err {result.stderr[:200]!r}")

    return summarise(checker, machine, profile)


def summarise(checker, machine, profile):
    for failure in checker.failures:
        print(failure)
    if not checker.failures:
        print(f"{machine.get('name', profile)}: every document matches the schema")
    return 1 if checker.failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
