// Adds a reference engine's score to each "FEN;result" line of a
// tune_positions file: "FEN;result;cp", cp in centipawns from White's side.
// The tuner can then fit to the score, to the result, or to a blend.
//
// Usage: node bench/tune_label.mjs [--nodes N | --depth D] [--jobs J] in.txt out.txt
//
// The engine is Debian's stockfish (apt-get install stockfish), or the
// program named by the STOCKFISH environment variable. Each job runs one
// engine process with one thread and a small hash table.
import { spawn } from 'node:child_process';
import { accessSync, constants, createWriteStream, readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';

const USAGE = 'Usage: node bench/tune_label.mjs [--nodes N | --depth D] [--jobs J] in.txt out.txt';
// Mate scores and won positions alike: past this the result is no longer
// in question, and a tuner's logistic is flat there anyway.
const CLAMP = 3000;
const MATE = 10000;
// Consecutive lines mostly come from one game: a job takes them in runs, so
// that its hash table still holds what the previous position taught it.
const CHUNK = 32;
// The hash table is cleared this often (per job), not per position: clearing
// costs more than a short search.
const NEW_GAME_EVERY = 1000;
const PROGRESS_EVERY = 2000;

function fail(message) {
  process.stderr.write(`tune_label: ${message}\n`);
  process.exit(1);
}

function parseArgs(argv) {
  const a = { go: 'nodes 20000', jobs: 2, files: [] };
  let limitSet = false;
  for (let i = 0; i < argv.length; i++) {
    const w = argv[i];
    if (w === '--nodes' || w === '--depth' || w === '--jobs') {
      const v = argv[++i];
      const max = w === '--depth' ? 100 : w === '--jobs' ? 64 : 1e12;
      if (v === undefined || !/^[0-9]+$/.test(v) || Number(v) < 1 || Number(v) > max)
        fail(`${w} needs a whole number from 1 to ${max}\n${USAGE}`);
      if (w === '--jobs') a.jobs = Number(v);
      else {
        if (limitSet) fail(`give --nodes or --depth, not both\n${USAGE}`);
        limitSet = true;
        a.go = `${w.slice(2)} ${v}`;
      }
    } else if (w.startsWith('-') && w.length > 1) {
      fail(`unknown option ${w}\n${USAGE}`);
    } else {
      a.files.push(w);
    }
  }
  if (a.files.length !== 2) fail(`an input and an output file are needed\n${USAGE}`);
  return a;
}

function readPositions(name) {
  let text;
  try {
    text = readFileSync(name, 'utf8');
  } catch (e) {
    fail(`cannot read ${name}: ${e.message}`);
  }
  const positions = [];
  text.split('\n').forEach((raw, i) => {
    const line = raw.replace(/\r$/, '');
    if (!line.trim()) return;
    const fields = line.split(';');
    // The engine takes the FEN as it stands: anything that is not six
    // plain fields could put it into a state it does not recover from.
    if (fields.length < 2 || !/^[1-8pnbrqkPNBRQK/]+ [wb] [KQkq-]+ [a-h1-8-]+ \d+ \d+$/.test(fields[0].trim()))
      fail(`${name} line ${i + 1}: not "FEN;result": ${line.slice(0, 100)}`);
    positions.push({ fen: fields[0].trim(), result: fields[1].trim() });
  });
  return positions;
}

// The score of the search's last report, in centipawns from White's side.
function whiteScore(info, whiteToMove) {
  const m = / score (cp|mate) (-?\d+)/.exec(info);
  if (!m) return null;
  const n = Number(m[2]);
  let cp = m[1] === 'cp' ? n : Math.sign(n || -1) * (MATE - Math.abs(n));
  cp = Math.max(-CLAMP, Math.min(CLAMP, cp));
  return whiteToMove ? cp : -cp;
}

class Engine {
  constructor(path, id) {
    this.id = id;
    this.proc = spawn(path, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.waiting = null; // { until, resolve, lines }
    this.proc.on('error', (e) => fail(`engine ${id} (${path}): ${e.message}`));
    this.proc.on('exit', (code, signal) => {
      if (!this.quitting) fail(`engine ${id} ended (${signal || 'exit ' + code})${this.doing ? ' ' + this.doing : ''}`);
    });
    this.proc.stdin.on('error', () => {}); // the exit handler says what happened
    createInterface({ input: this.proc.stdout }).on('line', (line) => {
      const w = this.waiting;
      if (!w) return;
      w.lines.push(line);
      if (line.startsWith(w.until)) {
        this.waiting = null;
        w.resolve(w.lines);
      }
    });
  }

  send(text) {
    this.proc.stdin.write(text + '\n');
  }

  // Sends the commands and gives every line up to the one starting with `until`.
  ask(text, until) {
    return new Promise((resolve) => {
      this.waiting = { until, resolve, lines: [] };
      this.send(text);
    });
  }

  async start() {
    await this.ask('uci', 'uciok');
    this.send('setoption name Threads value 1');
    this.send('setoption name Hash value 16');
    await this.newGame();
  }

  async newGame() {
    this.send('ucinewgame');
    await this.ask('isready', 'readyok');
  }

  async score(fen, go) {
    this.doing = `on ${fen}`;
    this.send(`position fen ${fen}`);
    const lines = await this.ask(`go ${go}`, 'bestmove');
    const info = lines.filter((l) => l.startsWith('info ') && / score /.test(l) && !/ (lower|upper)bound/.test(l));
    return info.length ? whiteScore(info[info.length - 1], fen.split(' ')[1] === 'w') : null;
  }

  quit() {
    this.quitting = true;
    this.send('quit');
  }
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const engine = process.env.STOCKFISH || '/usr/games/stockfish';
  try {
    accessSync(engine, constants.X_OK);
  } catch {
    fail(`cannot run ${engine}: install it with apt-get install stockfish, or name it in STOCKFISH`);
  }
  const positions = readPositions(args.files[0]);
  const out = createWriteStream(args.files[1]);
  out.on('error', (e) => fail(`cannot write ${args.files[1]}: ${e.message}`));

  // Lines are written in input order as soon as every earlier one is done.
  const scores = new Array(positions.length);
  let written = 0;
  let done = 0;
  const started = Date.now();
  const flush = () => {
    let text = '';
    while (written < positions.length && scores[written] !== undefined) {
      const p = positions[written];
      text += `${p.fen};${p.result};${scores[written]}\n`;
      written++;
    }
    if (text) out.write(text);
  };

  let next = 0;
  const job = async (id) => {
    const e = new Engine(engine, id);
    await e.start();
    let sinceNewGame = 0;
    while (next < positions.length) {
      const from = next;
      const to = Math.min(positions.length, from + CHUNK);
      next = to;
      if (sinceNewGame >= NEW_GAME_EVERY) {
        await e.newGame();
        sinceNewGame = 0;
      }
      for (let i = from; i < to; i++) {
        const s = await e.score(positions[i].fen, args.go);
        if (s === null) fail(`engine ${id} gave no score for ${positions[i].fen}`);
        scores[i] = s;
        sinceNewGame++;
        if (++done % PROGRESS_EVERY === 0) {
          const ms = (Date.now() - started) / done;
          process.stderr.write(
            `tune_label: ${done}/${positions.length} positions, ${ms.toFixed(1)} ms each, ` +
              `about ${Math.round(((positions.length - done) * ms) / 60000)} min left\n`,
          );
        }
      }
      flush();
    }
    e.quit();
  };
  await Promise.all(Array.from({ length: Math.min(args.jobs, Math.max(positions.length, 1)) }, (_, k) => job(k + 1)));
  flush();
  await new Promise((resolve) => out.end(resolve));
  const seconds = (Date.now() - started) / 1000;
  process.stderr.write(
    `tune_label: ${positions.length} positions labelled in ${seconds.toFixed(1)} s ` +
      `(${((1000 * seconds) / Math.max(positions.length, 1)).toFixed(1)} ms each, ${args.jobs} jobs, go ${args.go})\n`,
  );
}

main();
