// Files given to the page: read as text, and sorted into the rule file and
// the patterns (image files and RLE files) by their names: a name ending
// in ".img" or ".rle" is a pattern, any other a rule file (the examples'
// rule files are named "rulekess" and "rules"). Start reading at sortFiles.

// Reads a File as {name, text}.
export async function readFile(file) {
  return { name: file.name, text: await file.text() };
}

export function isPattern(name) {
  return /\.(img|rle)$/i.test(name);
}

// {rule, patterns} of a list of Files: at most one rule file (the last)
// and the patterns in the order given.
export async function sortFiles(fileList) {
  const files = await Promise.all(Array.from(fileList, readFile));
  const rules = files.filter((f) => !isPattern(f.name));
  return { rule: rules.length ? rules[rules.length - 1] : null, patterns: files.filter((f) => isPattern(f.name)) };
}

// Hands a text to the browser as a download named name.
export function download(name, text, type = 'text/plain') {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
