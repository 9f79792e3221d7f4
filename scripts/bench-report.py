"""Merges the figure files of the benchmark programs into one flat JSON object and prints a
table of the figures beside their goals."""
import json
import pathlib
import sys

figures_dir, goals_file, out_file = map(pathlib.Path, sys.argv[1:4])

figures = {}
for part in sorted(figures_dir.glob("*.json")):
    figures.update(json.loads(part.read_text()))
out_file.write_text(json.dumps(figures, indent=2, sort_keys=True) + "\n")

goals = {}
if goals_file.exists():
    for line in goals_file.read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            name, op, value = line.split("\t")[:3]
            goals[name] = (op, float(value))

width = max([len(k) for k in figures] + [10])
print(f"\n{'figure':<{width}}  {'value':>12}  goal")
for name in sorted(figures):
    value = figures[name]
    goal = ""
    if name in goals:
        op, target = goals[name]
        met = value <= target if op == "<=" else value >= target
        goal = f"{op} {target:g}  {'met' if met else 'MISSED'}"
    print(f"{name:<{width}}  {value:>12.4g}  {goal}")
print(f"\nwritten: {out_file}")
