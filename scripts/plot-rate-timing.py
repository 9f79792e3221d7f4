"""Draws the slowed-playback timing picture from the series bench_rate wrote: for each rate, the
player's position when the sound device played each click of the click track, minus the click's
own song time, in song milliseconds.
Usage: plot-rate-timing.py FIGURES_DIR OUTPUT_PNG"""
import csv
import pathlib
import sys

try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    sys.exit("plot-rate-timing: no matplotlib (Debian: python3-matplotlib); picture not drawn")

# Key, label, colour, marker.
RATES = [
    ("1x", "1x", "tab:green", "o"),
    ("0_75x.keep_pitch", "0.75x, pitch kept", "tab:blue", "s"),
    ("0_5x.keep_pitch", "0.5x, pitch kept", "tab:purple", "^"),
    ("0_5x.tape", "0.5x, tape speed", "tab:orange", "x"),
]


def main():
    figures_dir, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    fig, ax = plt.subplots(figsize=(10, 5), dpi=100)
    missing = []
    for key, label, colour, marker in RATES:
        path = figures_dir / f"rate-offsets.{key}.csv"
        if not path.exists():
            missing.append(label)
            continue
        with path.open(newline="") as f:
            rows = list(csv.DictReader(f))
        seconds = [float(r["song_ms"]) / 1000 for r in rows]
        offsets = [float(r["offset_ms"]) for r in rows]
        ax.plot(seconds, offsets, color=colour, marker=marker, markersize=3, linewidth=0.6,
                label=label)
    ax.axhline(0, color="grey", linewidth=0.6, linestyle="--")
    ax.set(xlabel="song time of the click (s)",
           ylabel="position minus the click's song time (song ms)",
           title="Slowed playback: the position when each click of the track is heard")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="upper right")
    if missing:
        print("plot-rate-timing: not measured: " + ", ".join(missing), file=sys.stderr)
    fig.tight_layout()
    out.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(out)

if __name__ == "__main__":
    main()
