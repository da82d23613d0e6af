// Builds the page into a private directory and serves it on 127.0.0.1 for the
// layout tests, so they never touch the dist/ that the native build embeds.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import type { TestProject } from 'vitest/node';

declare module 'vitest' {
  export interface ProvidedContext {
    pageUrl: string;
    builtDir: string;
  }
}

const kPageDir = resolve(fileURLToPath(new URL('../..', import.meta.url)));

const kTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// Unknown paths get the page document, as the shell's asset scheme does.
function serve(root: string): Server {
  return createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://localhost').pathname);
    let file = resolve(root, normalize(`.${path}`));
    if (!file.startsWith(root + sep) || path.endsWith('/')) file = join(root, 'index.html');
    let body: Buffer;
    try {
      body = await readFile(file);
    } catch {
      file = join(root, 'index.html');
      body = await readFile(file);
    }
    response.writeHead(200, { 'content-type': kTypes[extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  });
}

export default async function setup(project: TestProject) {
  const outDir = await mkdtemp(join(tmpdir(), 'vantel-page-'));
  await build({
    root: kPageDir,
    configFile: join(kPageDir, 'vite.config.ts'),
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true },
  });
  const server = serve(outDir);
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
  const { port } = server.address() as AddressInfo;
  project.provide('pageUrl', `http://127.0.0.1:${port}/`);
  project.provide('builtDir', outDir);
  return async () => {
    await new Promise<void>((closed) => server.close(() => closed()));
    await rm(outDir, { recursive: true, force: true });
  };
}
