"""Draws the timing picture from the series the timing benchmarks wrote: for each player, the
position it reported minus the position the sound device was playing, over 30 s of play.
A player whose series is missing (its library is not installed, or its run failed) is named
in the picture as not measured.
Usage: plot-timing.py FIGURES_DIR OUTPUT_PNG"""
import csv
import pathlib
import sys

try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    sys.exit("plot-timing: no matplotlib (Debian: python3-matplotlib); picture not drawn")

# Key, label, colour, line width; the first is drawn on top of the others.
PLAYERS = [
    ("player", "this player", "tab:green", 1.6),
    ("sdl_mixer", "SDL_mixer (Mix_GetMusicPosition)", "tab:orange", 0.7),
    ("qt", "Qt Multimedia (QMediaPlayer::position)", "tab:blue", 1.0),
]


def read_series(path):
    seconds, offsets = [], []
    with path.open(newline="") as f:
        for row in csv.DictReader(f):
            seconds.append(float(row["seconds"]))
            offsets.append(float(row["offset_ms"]))
    return seconds, offsets


def main():
    figures_dir, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    fig, ax = plt.subplots(figsize=(10, 5), dpi=100)
    missing = []
    for rank, (key, label, colour, width) in enumerate(PLAYERS):
        path = figures_dir / f"timing.{key}.csv"
        seconds, offsets = read_series(path) if path.exists() else ([], [])
        if not seconds:
            missing.append(label.split(" (")[0])
            continue
        ax.plot(seconds, offsets, color=colour, linewidth=width, label=label,
                zorder=len(PLAYERS) - rank + 2)
    ax.axhline(0, color="grey", linewidth=0.6, linestyle="--", zorder=1)
    ax.set_xlim(0, 30)
    ax.set_xlabel("time since play (s)")
    ax.set_ylabel("reported minus device position (ms)")
    ax.set_title("Song position as each player reports it, against what the sound device plays")
    ax.grid(True, alpha=0.3)
    if missing:
        ax.text(0.99, 0.02, "not measured: " + ", ".join(missing), transform=ax.transAxes,
                ha="right", va="bottom", color="firebrick")
    if ax.get_legend_handles_labels()[0]:
        ax.legend(loc="upper right")
    fig.tight_layout()
    out.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(out)
    print(f"written: {out}")


main()
