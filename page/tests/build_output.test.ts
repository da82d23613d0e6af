// The native build embeds every file of the page build, so its file set is a contract.
import { readdir, readFile } from 'node:fs/promises';
import { join, relative } from 'node:path';
import { describe, expect, inject, it } from 'vitest';

async function files(dir: string): Promise<string[]> {
  const entries = await readdir(dir, { recursive: true, withFileTypes: true });
  return entries
    .filter((e) => e.isFile())
    .map((e) => relative(dir, join(e.parentPath, e.name)))
    .sort();
}

// Width and height from a PNG's IHDR chunk.
function pngSize(data: Buffer): [number, number] {
  expect(data.subarray(1, 4).toString('latin1')).toBe('PNG');
  expect(data.subarray(12, 16).toString('latin1')).toBe('IHDR');
  return [data.readUInt32BE(16), data.readUInt32BE(20)];
}

describe('page build', () => {
  const dir = inject('builtDir');

  it('holds exactly the twelve embedded files, with one script and one style sheet', async () => {
    const names = await files(dir);
    const script = names.filter((n) => /^assets\/index-[\w-]+\.js$/.test(n));
    const sheet = names.filter((n) => /^assets\/index-[\w-]+\.css$/.test(n));
    expect(script).toHaveLength(1);
    expect(sheet).toHaveLength(1);
    expect(names).toEqual(
      [
        ...script,
        ...sheet,
        'index.html',
        'install-pic-ytd-1.png',
        'install-pic-ytd-2.png',
        'install-pic-ytd-3.png',
        'install-pic1.png',
        'install-pic2.png',
        'install-pic3.png',
        'logo.svg',
      ].sort(),
    );
    const html = await readFile(join(dir, 'index.html'), 'utf8');
    expect(html).toContain(`src="/${script[0]}"`);
    expect(html).toContain(`href="/${sheet[0]}"`);
    expect(html).toContain('<meta charset="UTF-8" />');
    expect(html).toContain('<html lang="en">');
  });

  it('has slide images at twice the size the page shows them', async () => {
    const cases = [
      { name: 'install-pic1.png', size: [808, 536] },
      { name: 'install-pic2.png', size: [808, 536] },
      { name: 'install-pic3.png', size: [808, 536] },
      { name: 'install-pic-ytd-1.png', size: [1280, 678] },
      { name: 'install-pic-ytd-2.png', size: [1280, 678] },
      { name: 'install-pic-ytd-3.png', size: [1280, 678] },
    ];
    for (const c of cases) {
      expect(pngSize(await readFile(join(dir, c.name))), `case: ${c.name}`).toEqual(c.size);
    }
    const logo = await readFile(join(dir, 'logo.svg'), 'utf8');
    expect(logo).toMatch(/<svg[^>]* width="147" height="32"/);
  });
});
